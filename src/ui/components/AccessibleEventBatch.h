#pragma once

#include <QPointer>
#include <QWidget>

namespace vantle {

// While alive, holds back the accessibility events of the widgets under
// `root` (the focus, changes of state and the widget with the keyboard
// aside) and, at the end, tells
// screen readers once that what is under `root` changed. A reload hands
// hundreds of tiles their cards, moves and renames them: to a reader that
// is one change, and each event alone is a message on the accessibility
// bus that the reader may answer with questions of its own. Batches nest.
class AccessibleEventBatch {
public:
    explicit AccessibleEventBatch(QWidget* root);
    ~AccessibleEventBatch();
    AccessibleEventBatch(const AccessibleEventBatch&) = delete;
    AccessibleEventBatch& operator=(const AccessibleEventBatch&) = delete;

    // Events held back by the batches alive now, for tests.
    static int heldCount();

private:
    QPointer<QWidget> m_root;
    bool m_outermost = false;
};

} // namespace vantle
