#pragma once

#include "HTTPRequest.h"

namespace vantle::LoopbackGuard {

// Whether a request may reach the server: its Host names this machine's
// loopback (localhost, 127.0.0.1 or [::1]) with the server's port, and every
// Origin it carries is a loopback origin. Keeps web pages from reaching the
// server through a rebound DNS name.
bool allows(const HTTPRequest& request, quint16 port);

bool isLoopbackHost(const QString& host, quint16 port);
bool isLoopbackOrigin(const QString& origin);

} // namespace vantle::LoopbackGuard
