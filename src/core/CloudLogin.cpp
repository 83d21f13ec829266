/*
 * Writes the relay's login fields. Each text is zero-filled into its 8-byte field and cut at 8
 * bytes, so a text of exactly 8 bytes has no zero after it.
 */
#include "CloudLogin.h"

#include <algorithm>

namespace CloudLogin {

void setFields(const QByteArray &account, const QByteArray &password)
{
    if (account.isEmpty() || password.isEmpty())
        return;
    auto fill = [](CloudLogin::Field &buf, const QByteArray &text) {
        buf.fill(0);
        std::copy_n(text.constData(), std::min<qsizetype>(text.size(), 8), buf.begin());
    };
    fill(CloudLogin::account, account);
    fill(CloudLogin::password, password);
}

} // namespace CloudLogin
