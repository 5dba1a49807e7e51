// The labels of a linked file: its kind from the extension and the name of
// the folder that holds it.

#include "ui/editor/FileKind.h"

#include <gtest/gtest.h>

namespace vantle {
namespace {

// The whole extension has to match, so "markdown" and "mdx" are other although "md" is text. An
// empty extension is none, which is distinct from an unknown one.
TEST(FileKindTest, KindFollowsTheLowerCasedExtension) {
    const struct {
        const char* extension;
        FileKind kind;
    } cases[] = {
        {"", FileKind::none},        {"md", FileKind::text},     {"MD", FileKind::text},
        {"txt", FileKind::text},     {"pdf", FileKind::pdf},     {"PDF", FileKind::pdf},
        {"png", FileKind::image},    {"jpg", FileKind::image},   {"JPEG", FileKind::image},
        {"HEIC", FileKind::image},   {"gif", FileKind::image},   {"markdown", FileKind::other},
        {"mdx", FileKind::other},    {"docx", FileKind::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileKind(QString::fromUtf8(c.extension)), c.kind) << c.extension;
}

// Only a dot in the last component counts, so "dir.v2/readme" has no extension, and neither a
// leading nor a trailing dot yields one. The case is kept ("HEIC"); lowering it is left to
// fileKind.
TEST(FileKindTest, ExtensionIsTakenFromTheLastComponent) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"notes/a.md", "md"},     {"a.tar.gz", "gz"},     {"dir.v2/readme", ""},
        {".hidden", ""},          {"trailing.", ""},      {"Photo.HEIC", "HEIC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension)) << c.path;
}

// A trailing slash does not make the last name the parent: "notes/sub/" gives "notes", just as
// "notes/sub" would be read as an entry inside it.
TEST(FileKindTest, ParentFolderNameIsTheLastFolderOrEmpty) {
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"notes/a.md", "notes"},
        {"a/b/c.md", "b"},
        {"a.md", ""},
        {"", ""},
        {"/home/me/vault/plan.md", "vault"},
        {"notes/sub/", "notes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parentFolderName(QString::fromUtf8(c.path)), QString::fromUtf8(c.folder)) << c.path;
}

} // namespace
} // namespace vantle
