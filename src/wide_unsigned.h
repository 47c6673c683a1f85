// An unsigned whole number of 256 bits, for the few exact sums that a
// 128-bit one cannot hold (a count times a square of a value's distance),
// with only the operations those sums and their square root need.
#ifndef WIDE_UNSIGNED_H
#define WIDE_UNSIGNED_H

#include <cstdint>

// Does its arithmetic limb by limb, as on paper, with a 128-bit intermediate or a borrow taking
// what is left over to the next limb. The operators and shiftRight change the object itself, so
// copy it first where the old value is still needed. A carry out of the top limb is dropped
// without notice, so callers keep to 256 bits. squareRoot is built from the comparison, sum,
// difference and shift.
struct WideUnsigned {
    std::uint64_t limb[4] = {};  // the lowest 64 bits first

    WideUnsigned() = default;
    explicit WideUnsigned(unsigned __int128 value)
    {
        limb[0] = std::uint64_t(value);
        limb[1] = std::uint64_t(value >> 64);
    }

    bool isZero() const { return (limb[0] | limb[1] | limb[2] | limb[3]) == 0; }
    // The two upper limbs are left out, so this is the whole value only below 2^128.
    unsigned __int128 low128() const { return (unsigned __int128)limb[1] << 64 | limb[0]; }

    friend bool operator<(const WideUnsigned &a, const WideUnsigned &b)
    {
        for (int i = 3; i >= 0; --i)
            if (a.limb[i] != b.limb[i])
                return a.limb[i] < b.limb[i];
        return false;
    }
    WideUnsigned &operator+=(const WideUnsigned &other)
    {
        unsigned __int128 carry = 0;
        for (int i = 0; i < 4; ++i) {
            carry += (unsigned __int128)limb[i] + other.limb[i];
            limb[i] = std::uint64_t(carry);
            carry >>= 64;
        }
        return *this;
    }
    // Only for other <= *this.
    WideUnsigned &operator-=(const WideUnsigned &other)
    {
        std::uint64_t borrow = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint64_t taken = other.limb[i] + borrow;
            // With a limb of all ones and a borrow, taken wraps to 0. The first test catches that,
            // and the borrow goes on.
            const bool under = taken < borrow || limb[i] < taken;
            limb[i] -= taken;
            borrow = under;
        }
        return *this;
    }
    // Only where the product fits 256 bits.
    WideUnsigned &operator*=(std::uint64_t factor)
    {
        unsigned __int128 carry = 0;
        for (int i = 0; i < 4; ++i) {
            // Cannot overflow: (2^64 - 1)^2 plus a carry below 2^64 stays under 2^128.
            carry += (unsigned __int128)limb[i] * factor;
            limb[i] = std::uint64_t(carry);
            carry >>= 64;
        }
        return *this;
    }
    // Divided, rounded down; divisor not 0.
    WideUnsigned &operator/=(std::uint64_t divisor)
    {
        unsigned __int128 remainder = 0;
        for (int i = 3; i >= 0; --i) {
            // The remainder is below the divisor, so the next quotient fits one limb.
            remainder = remainder << 64 | limb[i];
            limb[i] = std::uint64_t(remainder / divisor);
            remainder %= divisor;
        }
        return *this;
    }
    WideUnsigned &shiftRight(int bits)  // bits from 1 to 63
    {
        // Upwards, so that limb[i + 1] still has its old bits when they are taken.
        for (int i = 0; i < 4; ++i)
            limb[i] = limb[i] >> bits | (i < 3 ? limb[i + 1] << (64 - bits) : 0);
        return *this;
    }

    static WideUnsigned product(unsigned __int128 a, unsigned __int128 b)
    {
        const std::uint64_t a0 = std::uint64_t(a), a1 = std::uint64_t(a >> 64);
        const std::uint64_t b0 = std::uint64_t(b), b1 = std::uint64_t(b >> 64);
        WideUnsigned result(WideUnsigned((unsigned __int128)a0 * b0));
        WideUnsigned middle((unsigned __int128)a0 * b1);
        // This sum can need 129 bits; its limb[2] keeps the carry.
        middle += WideUnsigned((unsigned __int128)a1 * b0);
        // middle times 2^64
        WideUnsigned shifted;
        shifted.limb[1] = middle.limb[0];
        shifted.limb[2] = middle.limb[1];
        shifted.limb[3] = middle.limb[2];
        result += shifted;
        WideUnsigned high((unsigned __int128)a1 * b1);
        WideUnsigned highShifted;
        highShifted.limb[2] = high.limb[0];
        highShifted.limb[3] = high.limb[1];
        result += highShifted;
        return result;
    }

    // The square root, rounded down, a bit at a time.
    static WideUnsigned squareRoot(WideUnsigned value)
    {
        // For 10: bit starts at 4, 10 - 4 leaves 6 and root 4; then bit 1, trial 5, leaves 1 and
        // root 3.
        WideUnsigned root, bit;
        int top = 255;
        while (top > 0 && !(value.limb[top / 64] >> (top % 64) & 1))
            --top;
        // An even place makes bit a power of four, which the steps of two places below rely on.
        top &= ~1;
        bit.limb[top / 64] = std::uint64_t(1) << (top % 64);
        while (!bit.isZero()) {
            WideUnsigned trial = root;
            trial += bit;
            if (!(value < trial)) {
                value -= trial;
                root.shiftRight(1);
                root += bit;
            } else {
                root.shiftRight(1);
            }
            // From 1 this gives 0, which ends the loop.
            bit.shiftRight(2);
        }
        return root;
    }
};

#endif
