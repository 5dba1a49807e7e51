#pragma once

#include <QString>

namespace vantle::MCPAuthToken {

// The installation's bearer token: the stored one when the token file holds
// non-blank UTF-8 text, otherwise a new one, stored when possible. Never fails.
QString loadOrCreateToken();

// Path of the token file: mcp.token in the data folder.
QString tokenFileURL();

// Stores `token` as the whole content of the token file, replacing the file
// atomically. The file is created with mode 0600 from the start. Throws Error.
void persistToken(const QString& token);

// 32 bytes from OpenSSL's secure generator as unpadded base64url (43
// characters). A failing generator stops the process: no weaker source is used.
QString generateToken();

} // namespace vantle::MCPAuthToken
