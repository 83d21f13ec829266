#pragma once
// The PC1 stream cipher in its 128-bit key form, and its text form that writes
// each enciphered byte as two letters 'a'..'p'.

#include <QByteArray>

namespace Pc1Cipher {

// key: an 8-bit text, zero-padded (or cut) to 16 bytes.
QByteArray encryptToLetters(const QByteArray &key, const QByteArray &plain);
// Letters outside 'b'..'p' count as nibble 0; an odd last letter is ignored;
// the result ends before the first zero byte.
QByteArray decryptLetters(const QByteArray &key, const QByteArray &letters);

} // namespace Pc1Cipher
