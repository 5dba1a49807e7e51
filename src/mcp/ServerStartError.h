#pragma once

#include "platform/Error.h"

namespace vantle {

// The local server could not listen: the system's error number beside its
// text (the description).
class ServerStartError : public Error {
public:
    ServerStartError(int code, QString text) : Error(std::move(text)), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

} // namespace vantle
