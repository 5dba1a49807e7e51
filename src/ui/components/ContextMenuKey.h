#pragma once

#include <QObject>

namespace vantle {

// Shift+F10 opens the context menu of the widget the keys are on, as the
// Menu key does: the desktop's other programs take both, and many
// keyboards have no Menu key.
class ContextMenuKey : public QObject {
    Q_OBJECT
public:
    // Puts the rule on the whole application, once.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ContextMenuKey(QObject* parent) : QObject(parent) {}
};

} // namespace vantle
