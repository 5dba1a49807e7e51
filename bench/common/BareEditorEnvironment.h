#pragma once

// An editor session's surroundings with nothing in them: no folders,
// watcher, toasts or database, for the benchmarks that drive the editor.

#include "ui/editor/core/EditorEnvironment.h"

namespace vantle::bench {

class BareEditorEnvironment : public EditorEnvironment {
public:
    std::optional<QString> registeredFolder(const QString&) const override { return std::nullopt; }
    void markSelfWrite(const QString&, const FileStamp&) override {}
    void showToast(const QString&, ToastMessage::ToastType) override {}
    std::shared_ptr<DatabaseManager> database() const override { return nullptr; }
};

} // namespace vantle::bench
