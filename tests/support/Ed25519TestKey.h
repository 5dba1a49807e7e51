/*
 * Makes an Ed25519 key pair in memory with OpenSSL and signs messages with it; each object has a
 * pair of its own, so a signature verifies only against the public key of the object that made it.
 */
#pragma once

#include <QByteArray>

#include <openssl/evp.h>

#include <memory>

namespace vantle::test {

// An Ed25519 key pair made for the test, for update feeds it signs.
class Ed25519TestKey {
public:
    Ed25519TestKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {}

    QByteArray publicKey() const {
        QByteArray raw(32, '\0');
        // Goes in as the room in the buffer and comes back as the bytes written; a raw Ed25519
        // public key takes 32.
        size_t size = raw.size();
        EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(raw.data()), &size);
        return raw;
    }

    // Base64 of the signature of `message`.
    QByteArray sign(const QByteArray& message) const {
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                              &EVP_MD_CTX_free);
        QByteArray signature(64, '\0');
        size_t size = signature.size();
        // The digest stays null because Ed25519 does its own hashing.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get());
        // Ed25519 signs the whole message in one call, with no update steps; the signature takes
        // 64 bytes.
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.constData()), message.size());
        return signature.toBase64();
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

} // namespace vantle::test
