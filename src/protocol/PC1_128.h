#pragma once
// The PC1 stream cipher in its 128-bit key form, and its text form that writes
// each enciphered byte as two letters 'a'..'p'.

#include <QByteArray>

// key: an 8-bit text, zero-padded (or cut) to 16 bytes.
QByteArray PC1EncryptText(const QByteArray &key, const QByteArray &plain);
// Letters outside 'b'..'p' count as nibble 0; an odd last letter is ignored;
// the result ends before the first zero byte.
QByteArray PC1DecryptText(const QByteArray &key, const QByteArray &letters);
