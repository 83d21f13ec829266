// The PC1 text form of stored secrets, read back from a file anyone may
// edit. Properties: decrypt after encrypt gives the plain bytes up to the
// first zero byte, under any key; the text form is two letters a..p per
// byte; any letters decrypt without harm.
#include "FuzzCheck.h"
#include "Pc1Cipher.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::string keyBytes = provider.ConsumeRandomLengthString(24);
    const std::string plainBytes = provider.ConsumeRemainingBytesAsString();
    const QByteArray key(keyBytes.data(), qsizetype(keyBytes.size()));
    const QByteArray plain(plainBytes.data(), qsizetype(plainBytes.size()));

    const QByteArray letters = Pc1Cipher::encryptToLetters(key, plain);
    FUZZ_CHECK(letters.size() == 2 * plain.size(), "not two letters per byte");
    for (char c : letters)
        FUZZ_CHECK(c >= 'a' && c <= 'p', "a letter outside a..p");
    const qsizetype zero = plain.indexOf('\0');
    FUZZ_CHECK(Pc1Cipher::decryptLetters(key, letters) == (zero < 0 ? plain : plain.left(zero)),
               "decrypt after encrypt is not the plain text");
    (void)Pc1Cipher::decryptLetters(key, plain);
    return 0;
}
