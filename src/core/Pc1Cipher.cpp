/*
 * Implements the PC1 keystream over a 16-byte key, together with the letter form around it. For
 * each byte, Pc1Generator::nextMask runs eight rounds of 16-bit multiply arithmetic and folds the
 * result into one mask byte; feedBack then xors the plain byte into every key byte. Encryption and
 * decryption must feed back the same plain bytes in the same order, or the keystreams part ways.
 * encryptToLetters writes each masked byte as two letters 'a'+nibble, and decryptLetters reverses
 * this, stopping at the first zero byte.
 */
#include "Pc1Cipher.h"

#include <array>

namespace {

// The generator state of one encryption or decryption run. All arithmetic is
// on 16-bit words; products keep their low 16 bits.
class Pc1Generator
{
public:
    explicit Pc1Generator(const QByteArray &keyText)
    {
        // Key bytes past the end of the text stay zero from key{}; text bytes past the sixteenth
        // are ignored.
        for (int k = 0; k < 16 && k < keyText.size(); ++k)
            key[k] = quint8(keyText[k]);
    }

    // The two keystream bytes of the next plain byte, xor-ed together.
    quint8 nextMask()
    {
        assemble();
        // The 16-bit result of the eight rounds is folded to one byte by xoring its high and low
        // halves.
        return quint8((inter >> 8) ^ (inter & 0xFF));
    }

    // The plain byte feeds back into the key.
    void feedBack(quint8 plain)
    {
        for (quint8 &k : key)
            k ^= plain;
    }

private:
    static quint16 mul(quint16 a, quint16 b) { return quint16(quint32(a) * b); }

    void code()
    {
        // One round: i selects the state word, and si and x1a2 carry over from round to round and
        // from byte to byte. The order of the swaps fixes the keystream, so changing it makes
        // stored text undecipherable.
        quint16 dx = quint16(x1a2 + i);
        quint16 ax = x1a0[i];
        quint16 cx = 0x015A;
        const quint16 bx = 0x4E35;
        std::swap(ax, si);
        std::swap(ax, dx);
        if (ax != 0)
            ax = mul(ax, bx);
        std::swap(ax, cx);
        if (ax != 0) {
            ax = mul(ax, si);
            cx = quint16(ax + cx);
        }
        std::swap(ax, si);
        ax = mul(ax, bx);
        dx = quint16(cx + dx);
        ax = quint16(ax + 1);
        x1a2 = dx;
        x1a0[i] = ax;
        res = ax ^ dx;
        // The next round uses the next x1a0 word; assemble puts i back to 0 after the eighth.
        ++i;
    }

    // Bytes 2j and 2j+1 form a big-endian word: key bytes 0x12, 0x34 give 0x1234.
    quint16 keyWord(int j) const { return quint16(key[2 * j] << 8 | key[2 * j + 1]); }

    void assemble()
    {
        x1a0[0] = keyWord(0);
        code();
        inter = res;
        for (int j = 1; j < 8; ++j) {
            // Each round's word chains the previous word with the next key word, so all 16 key
            // bytes reach the mask.
            x1a0[j] = x1a0[j - 1] ^ keyWord(j);
            code();
            inter ^= res;
        }
        i = 0;
    }

    // si and x1a2 are never reset, so the mask of a byte depends on every byte before it as well
    // as on the key.
    std::array<quint8, 16> key{};
    std::array<quint16, 8> x1a0{};
    quint16 si = 0;
    quint16 x1a2 = 0;
    quint16 i = 0;
    quint16 res = 0;
    quint16 inter = 0;
};

quint8 nibbleOf(char letter)
{
    // 'a' gives 0 through the default, 'b'..'p' give 1..15, and any other character gives 0.
    return (letter >= 'b' && letter <= 'p') ? quint8(letter - 'a') : 0;
}

} // namespace

namespace Pc1Cipher {

QByteArray encryptToLetters(const QByteArray &key, const QByteArray &plain)
{
    Pc1Generator cipher(key);
    QByteArray letters;
    letters.reserve(plain.size() * 2);
    for (char ch : plain) {
        const quint8 c = quint8(ch);
        // The mask is taken before feedBack, so a byte's own value only changes the key for the
        // bytes after it.
        const quint8 mask = cipher.nextMask();
        cipher.feedBack(c);
        const quint8 e = c ^ mask;
        // For example, e = 0xA3 is written as 'k' (10) followed by 'd' (3).
        letters.append(char('a' + (e >> 4)));
        letters.append(char('a' + (e & 0x0F)));
    }
    return letters;
}

QByteArray decryptLetters(const QByteArray &key, const QByteArray &letters)
{
    Pc1Generator cipher(key);
    QByteArray plain;
    plain.reserve(letters.size() / 2);
    // p + 1 < size stops before a lone last letter, so an odd count drops it.
    for (qsizetype p = 0; p + 1 < letters.size(); p += 2) {
        const quint8 e = quint8(nibbleOf(letters[p]) << 4 | nibbleOf(letters[p + 1]));
        const quint8 c = e ^ cipher.nextMask();
        // The key must be fed back before the check below, in the same order that encryptToLetters
        // uses.
        cipher.feedBack(c);
        if (c == 0)
            break; // the text is read up to its first zero byte
        plain.append(char(c));
    }
    return plain;
}

} // namespace Pc1Cipher
