#pragma once

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vantle {

class AppShellState;
class BoardStore;
class KeptCopiesAnnouncement;

// Under the top bar, while there are any: one line per copy of unsaved
// words found at start, naming its note, with Open (its note on the Files
// screen, which offers the words back) and Dismiss.
class KeptCopiesBar : public QWidget {
    Q_OBJECT
public:
    KeptCopiesBar(KeptCopiesAnnouncement& announcement, BoardStore& store, AppShellState& shell,
                  QWidget* parent = nullptr);

private:
    void rebuild();
    // The indexed file to open for the copy: its note, else the copy (a
    // file that stands alone: itself).
    std::optional<QString> fileIdFor(const QString& copy, bool standsAlone) const;

    KeptCopiesAnnouncement& m_announcement;
    BoardStore& m_store;
    AppShellState& m_shell;
    QVBoxLayout* m_rows;
};

} // namespace vantle
