/*
 * Implements the PC1 cipher as a keystream generator, together with its letter text form. Each
 * plain byte takes a mask from PC1Cipher and then xors itself into all sixteen key bytes. The
 * keystream therefore depends on every earlier byte, so decryption must feed back each recovered
 * byte in the same order.
 */
#include "PC1_128.h"

#include <array>

namespace {

using u16 = quint16;

// The generator state of one encryption or decryption run. All arithmetic is
// on 16-bit words; products keep their low 16 bits.
class PC1Cipher
{
public:
    explicit PC1Cipher(const QByteArray &keyText)
    {
        for (int k = 0; k < 16 && k < keyText.size(); ++k)
            key[k] = quint8(keyText[k]);
    }

    // The two keystream bytes of the next plain byte, xor-ed together.
    quint8 nextMask()
    {
        assemble();
        return quint8((inter >> 8) ^ (inter & 0xFF));
    }

    // The plain byte feeds back into the key.
    void feedBack(quint8 plain)
    {
        for (quint8 &k : key)
            k ^= plain;
    }

private:
    // Keeps the low 16 bits: 0x0100 times 0x0100 gives 0.
    static u16 mul(u16 a, u16 b) { return u16(quint32(a) * b); }

    void code()
    {
        u16 dx = u16(x1a2 + i);
        u16 ax = x1a0[i];
        u16 cx = 0x015A;
        const u16 bx = 0x4E35;
        // si survives between calls: it leaves holding a product made from x1a0[i], which the next
        // call mixes into dx, so the eight calls must run in order.
        std::swap(ax, si);
        std::swap(ax, dx);
        if (ax != 0)
            ax = mul(ax, bx);
        std::swap(ax, cx);
        if (ax != 0) {
            ax = mul(ax, si);
            cx = u16(ax + cx);
        }
        std::swap(ax, si);
        ax = mul(ax, bx);
        dx = u16(cx + dx);
        ax = u16(ax + 1);
        x1a2 = dx;
        x1a0[i] = ax;
        res = ax ^ dx;
        ++i;
    }

    // Big-endian pairs: key bytes 2j and 2j+1 make word j.
    u16 keyWord(int j) const { return u16(key[2 * j] << 8 | key[2 * j + 1]); }

    void assemble()
    {
        x1a0[0] = keyWord(0);
        code();
        inter = res;
        for (int j = 1; j < 8; ++j) {
            x1a0[j] = x1a0[j - 1] ^ keyWord(j);
            code();
            inter ^= res;
        }
        // i goes back to 0 for the next byte, while x1a0, si and x1a2 carry over.
        i = 0;
    }

    std::array<quint8, 16> key{};
    std::array<u16, 8> x1a0{};
    u16 si = 0;
    u16 x1a2 = 0;
    u16 i = 0;
    u16 res = 0;
    u16 inter = 0;
};

quint8 nibbleOf(char letter)
{
    // Encoding writes nibble 0 as 'a', which falls outside this range and so still reads back as
    // 0.
    return (letter >= 'b' && letter <= 'p') ? quint8(letter - 'a') : 0;
}

} // namespace

QByteArray PC1EncryptText(const QByteArray &key, const QByteArray &plain)
{
    PC1Cipher cipher(key);
    QByteArray letters;
    letters.reserve(plain.size() * 2);
    for (char ch : plain) {
        const quint8 c = quint8(ch);
        const quint8 mask = cipher.nextMask();
        cipher.feedBack(c);
        const quint8 e = c ^ mask;
        // Each 4-bit half becomes a letter: 0x3A gives 'd' and then 'k'.
        letters.append(char('a' + (e >> 4)));
        letters.append(char('a' + (e & 0x0F)));
    }
    return letters;
}

QByteArray PC1DecryptText(const QByteArray &key, const QByteArray &letters)
{
    PC1Cipher cipher(key);
    QByteArray plain;
    plain.reserve(letters.size() / 2);
    for (qsizetype p = 0; p + 1 < letters.size(); p += 2) {
        const quint8 e = quint8(nibbleOf(letters[p]) << 4 | nibbleOf(letters[p + 1]));
        const quint8 c = e ^ cipher.nextMask();
        cipher.feedBack(c);
        if (c == 0)
            break; // the text is read up to its first zero byte
        plain.append(char(c));
    }
    return plain;
}
