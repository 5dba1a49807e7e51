/*
 * Checks the error texts of SyncCryptoError and how SyncKeyItem and KeychainStore behave when the
 * keychain refuses them. Both run on a FakeKeychain that can be told to fail one operation on one
 * item with a chosen status. The refusal tests store a value, arrange the failure, try the change,
 * and then look at the error.
 */
#include "FakeKeychain.h"
#include "support/TaskProbe.h"
#include "account/KeychainStore.h"
#include "account/SyncCryptoError.h"
#include "account/SyncKeyItem.h"

#include <QCoroTask>
#include <gtest/gtest.h>

using namespace vantle;
using test::FakeKeychain;
using Op = FakeKeychain::Op;

TEST(SyncCryptoError, Descriptions) {
    const std::pair<SyncCryptoError, QString> cases[] = {
        {SyncCryptoError::keychainFailed(-25299), "Keychain error (OSStatus -25299). Try restarting the app."},
        {SyncCryptoError::keychainFailed(0), "Keychain error (OSStatus 0). Try restarting the app."},
        {SyncCryptoError::kdfFailed(), "Key derivation failed. Please try a different password."},
        {SyncCryptoError::decryptFailed(), "Decryption failed. The sync password may be incorrect."},
        {SyncCryptoError::encodingFailed(), "Failed to encode data for encryption."},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(error.description(), text);
}

TEST(SyncKeyItem, QueryNamesTheBundleIdentifiersSyncKey) {
    FakeKeychain keychain;
    const SyncKeyItem item(keychain, "vantle");
    // The service is the given identifier plus a suffix and the account is fixed. Changing either
    // would make the program look past a key it had stored earlier.
    EXPECT_EQ(item.syncKeyQuery().service, "vantle.sync-key");
    EXPECT_EQ(item.syncKeyQuery().account, "default");
}

// A refused save throws with the keychain's status and, unlike a
// delete-then-add, keeps the key that was there.
TEST(SyncKeyItem, RefusedSaveKeepsTheEarlierKey) {
    FakeKeychain keychain;
    SyncKeyItem item(keychain, "vantle");
    test::await(item.saveSyncKey("first"));
    // Arranged after the first save, which has to succeed, and limited to writes. Removing the
    // item would still work, so code that deleted before adding would lose "first" and fail the
    // last check.
    keychain.fail(Op::write, "vantle.sync-key", "default", Keychain::AuthFailed);
    try {
        test::await(item.saveSyncKey("second"));
        FAIL() << "no error";
    } catch (const SyncCryptoError& error) {
        EXPECT_EQ(error.kind(), SyncCryptoError::Kind::keychainFailed);
        EXPECT_EQ(error.status(), Keychain::AuthFailed);
    }
    EXPECT_EQ(keychain.value("vantle.sync-key", "default"), "first");
}

TEST(KeychainStore, RefusedSaveKeepsTheEarlierTokenAndRefusedDeleteThrows) {
    FakeKeychain keychain;
    KeychainStore store(keychain, "vantle");
    test::await(store.saveKeychainItem(QStringLiteral("old"), "supabaseAccessToken", true));
    keychain.fail(Op::write, "vantle", "supabaseAccessToken", Keychain::AuthFailed);
    EXPECT_THROW(test::await(store.saveKeychainItem(QStringLiteral("new"), "supabaseAccessToken", true)),
                 KeychainStore::KeychainError);
    // Read back through the store itself, so the refused write must not have disturbed what
    // loading returns either.
    EXPECT_EQ(test::await(store.loadKeychainItem("supabaseAccessToken")), QStringLiteral("old"));

    keychain.fail(Op::remove, "vantle", "supabaseAccessToken", Keychain::UserCanceled);
    try {
        // Saving nullopt deletes the item, which is why the failure above is set on Op::remove.
        test::await(store.saveKeychainItem(std::nullopt, "supabaseAccessToken", true));
        FAIL() << "no error";
    } catch (const KeychainStore::KeychainError& error) {
        EXPECT_EQ(error.status(), Keychain::UserCanceled);
        // The description carries the raw status number, here -128 for UserCanceled.
        EXPECT_EQ(error.description(), "unexpectedStatus(-128)");
    }
}
