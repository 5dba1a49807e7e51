#pragma once

#include "platform/Error.h"

#include <QString>

namespace vantle {

// Why a public share could not be made, updated or withdrawn. It carries no
// user text: the share popover words each case itself. The description only
// names the case, for logs.
class ShareError : public Error {
public:
    enum class Kind {
        serverError,
        offline,
        tooLarge,
        rateLimited,
        staleManageToken,
        notShared,
        contentUnreadable
    };

    static ShareError serverError(int status, QString message);
    static ShareError offline() { return ShareError(Kind::offline); }
    static ShareError tooLarge() { return ShareError(Kind::tooLarge); }
    static ShareError rateLimited() { return ShareError(Kind::rateLimited); }
    // The service no longer knows the stored manage token.
    static ShareError staleManageToken() { return ShareError(Kind::staleManageToken); }
    static ShareError notShared() { return ShareError(Kind::notShared); }
    // Raised by the popover's own reading of the file, never by the service.
    static ShareError contentUnreadable() { return ShareError(Kind::contentUnreadable); }

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }              // serverError only
    const QString& message() const { return m_message; } // serverError only

    friend bool operator==(const ShareError& a, const ShareError& b) {
        if (a.m_kind != b.m_kind)
            return false;
        return a.m_kind != Kind::serverError || (a.m_status == b.m_status && a.m_message == b.m_message);
    }

private:
    explicit ShareError(Kind kind, int status = 0, QString message = {});

    Kind m_kind;
    int m_status;
    QString m_message;
};

} // namespace vantle
