#pragma once

#include "model/FileEntry.h"

#include <QList>
#include <QString>

#include <memory>

namespace vantle {

// One directory of a registered folder's file tree, as the file index sees
// it: its subdirectories and the entries lying directly in it.
class FileTreeNode {
public:
    static constexpr const char* rootId = "__root__";

    FileTreeNode(QString id, QString name) : m_id(std::move(id)), m_name(std::move(name)) {}

    // "__root__" for the root, else the parent's id, "/" and the name.
    const QString& id() const { return m_id; }
    // The directory's own path component; empty for the root.
    const QString& name() const { return m_name; }

    QList<std::shared_ptr<FileTreeNode>> children;
    QList<FileEntry> files;

private:
    QString m_id;
    QString m_name;
};

using FileTreeNodePtr = std::shared_ptr<FileTreeNode>;

} // namespace vantle
