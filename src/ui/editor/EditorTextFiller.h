#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTextDocument;

namespace vantle {

// Puts a long unstyled text into the view's own document a slice per turn
// of the event loop, so that the window never waits for all of it. The view
// lays out only what it shows, so this costs about what one plain insertion
// of the whole text costs, without holding the window that long.
class EditorTextFiller : public QObject {
    Q_OBJECT
public:
    explicit EditorTextFiller(QObject* parent = nullptr);

    // Appends `text` to `document`, which the caller keeps from changing
    // meanwhile; a fill still running is forgotten.
    void start(QTextDocument* document, const QString& text);
    void cancel();
    bool isRunning() const { return m_document != nullptr; }

    // How long one slice may take, in milliseconds.
    static constexpr int sliceBudget = 5;

signals:
    void filled();

private:
    void fillSlice(quint64 generation);

    QPointer<QTextDocument> m_document;
    QString m_text;
    qsizetype m_position = 0;
    quint64 m_generation = 0;
};

} // namespace vantle
