# The same chart in gnuplot's png terminal: nine coloured bars with their
# counts above them, on a black background.
set terminal png size 640,480 background rgb 'black'
set output 'gnuplot.png'
set title 'Histogram' textcolor rgb 'white'
set border lc rgb 'white'
set xrange [0:10]
set yrange [0:30]
set xlabel 'Data' textcolor rgb 'white'
set ylabel '#' textcolor rgb 'white'
set style fill pattern 4 border rgb 'white'
set boxwidth 0.6
unset key
plot 'counts.dat' using 1:2:3 with boxes lc rgb variable, \
     '' using 1:($2+1):(sprintf('%d', $2)) with labels textcolor rgb 'white'
