"""A display that passes X11 traffic to a real server over a simulated link:
a fixed delay each way and a limited bandwidth, as a forwarded connection to
a remote machine has. It counts bytes and round trips, and tells when what a
client had sent by some moment has reached the server."""
import os
import socket
import struct
import threading
import time


class _Direction:
    """One way of one connection: bytes are read as they come and delivered
    after the delay, one after another at the link's rate."""

    def __init__(self, link, source, target, to_server, pair):
        self.link, self.source, self.target = link, source, target
        self.to_server, self.pair = to_server, pair
        self.queue = []  # (due, bytes, arrival)
        self.ready = threading.Condition()
        self.free_at = 0.0  # when the link is free to send the next byte
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._deliver, daemon=True).start()

    def _read(self):
        while True:
            try:
                data = self.source.recv(65536)
            except OSError:
                data = b""
            now = time.monotonic()
            with self.ready:
                self.queue.append((now + self.link.delay, data, now))
                self.ready.notify()
            if not data:
                return

    def _deliver(self):
        while True:
            with self.ready:
                while not self.queue:
                    self.ready.wait()
                due, data, arrival = self.queue.pop(0)
            start = max(due, self.free_at)
            self.free_at = start + len(data) * 8 / self.link.bits_per_second
            pause = self.free_at - time.monotonic()
            if pause > 0:
                time.sleep(pause)
            if not data:
                try:
                    self.target.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            try:
                self.target.sendall(data)
            except OSError:
                return
            self.link.delivered(self, data, arrival)


class SlowLink:
    def __init__(self, server_display, delay=0.025, bits_per_second=10e6):
        self.delay, self.bits_per_second = delay, bits_per_second
        self.server_path = "/tmp/.X11-unix/X" + server_display.lstrip(":")
        self.lock = threading.Condition()
        self.bytes_to_server = self.bytes_to_client = self.round_trips = 0
        self.deliveries = []  # (when a client's bytes reached the relay, when they reached the server)
        self.listener = None
        for number in range(300, 400):
            path = f"/tmp/.X11-unix/X{number}"
            if os.path.exists(path):
                continue
            listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                listener.bind(path)
            except OSError:
                listener.close()
                continue
            listener.listen(8)
            self.listener, self.path, self.display = listener, path, f":{number}"
            break
        threading.Thread(target=self._accept, daemon=True).start()

    def close(self):
        self.listener.close()
        os.unlink(self.path)

    def reset(self):
        with self.lock:
            self.bytes_to_server = self.bytes_to_client = self.round_trips = 0
            self.deliveries = []

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.server_path)
            pair = {"sent_since_reply": False, "set_up": False, "pending": b""}
            _Direction(self, client, server, True, pair)
            _Direction(self, server, client, False, pair)

    def delivered(self, direction, data, arrival):
        with self.lock:
            pair = direction.pair
            if direction.to_server:
                self.bytes_to_server += len(data)
                pair["sent_since_reply"] = True
                self.deliveries.append((arrival, time.monotonic()))
                self.lock.notify_all()
                return
            self.bytes_to_client += len(data)
            pair["pending"] += data
            self._count_replies(pair)

    def _count_replies(self, pair):
        """A round trip for each first reply after the client wrote."""
        while True:
            data = pair["pending"]
            if not pair["set_up"]:
                if len(data) < 8:
                    return
                size, reply = 8 + 4 * struct.unpack_from("<H", data, 6)[0], True
            else:
                if len(data) < 32:
                    return
                reply = data[0] == 1
                size = 32 + 4 * struct.unpack_from("<I", data, 4)[0] if reply else 32
            if len(data) < size:
                return
            pair["set_up"] = True
            if reply and pair["sent_since_reply"]:
                self.round_trips += 1
                pair["sent_since_reply"] = False
            pair["pending"] = data[size:]

    def complete_after(self, moment, settle=0.3):
        """When everything the clients had sent by moment had reached the
        server: waits until nothing sent before moment can still be on its
        way (a later byte went through, or the link stayed quiet), then gives
        the time the last of it arrived."""
        deadline = time.monotonic() + 10
        with self.lock:
            while time.monotonic() < deadline:
                last = self.deliveries[-1] if self.deliveries else (0.0, 0.0)
                if last[0] > moment or time.monotonic() - max(last[1], moment + self.delay) > settle:
                    break
                self.lock.wait(0.02)
            return max((done for arrival, done in self.deliveries if arrival <= moment), default=moment)
