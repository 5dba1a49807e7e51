/*
 * Checks, against the application's own clipboard, that copying a file's path replaces the earlier
 * text with the folder path and relative path joined.
 */
#include "vault/FileActions.h"

#include <QClipboard>
#include <QGuiApplication>
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace vantle;

TEST(FileActionsGui, CopyPathPutsTheAbsolutePathOnTheClipboard) {
    QGuiApplication::clipboard()->setText("something else");
    FileEntry file;
    file.folderPath = "/home/a/Notes/";
    file.relativePath = "sub/Plan B.md";
    copyPathToPasteboard(file);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/home/a/Notes/sub/Plan B.md");
}
