#pragma once

#include <QObject>
#include <QStringList>

namespace vantle {

class Defaults;

// The copies of unsaved words found at start, one line each naming its
// note, said until the person acts on each (opens it or dismisses it) or
// the copy is gone.
class KeptCopiesAnnouncement : public QObject {
    Q_OBJECT
public:
    struct Line {
        QString copy;
        QString text;
        // A file of its own (a card's replaced text), not a note's copy:
        // opened as itself.
        bool standsAlone = false;
    };

    explicit KeptCopiesAnnouncement(Defaults& defaults, QObject* parent = nullptr);

    const QList<Line>& lines() const { return m_lines; }
    // The person acted on the copy's line: it is said no more, now or at a
    // later start.
    void dismiss(const QString& copy);
    // Drops the lines of copies no longer on disk (their words were saved
    // into the note, or the copy was removed).
    void refresh();

    static QString lineText(const QString& copy);

signals:
    void linesChanged();

private:
    Defaults& m_defaults;
    QList<Line> m_lines;
};

} // namespace vantle
