#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QFileDialog;
class QWidget;

namespace vantle {

// Asks for one folder over a window: the desktop's own folder dialog
// through the file chooser portal (org.freedesktop.portal.FileChooser)
// when the session has one, else Qt's folder dialog. Both start in the home
// folder. Nothing waits: the answer comes as `chosen`, and the chooser goes
// once it is answered or closed.
class FolderChooser : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.FileChooser";
    static constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

    // Starts a chooser titled `title` whose accept button reads
    // `acceptLabel`; it belongs to `window` and goes with it.
    static FolderChooser* open(QWidget* window, const QString& title, const QString& acceptLabel,
                               QDBusConnection bus = QDBusConnection::sessionBus());

    // Qt's dialog, once the portal was found missing; else null.
    QFileDialog* dialog() const;
    // Whether the portal's dialog is being asked for or shown.
    bool usesPortal() const { return m_portalAsked; }

    // The portal's request object for a call made with `token`.
    static QString requestPath(const QDBusConnection& bus, const QString& token);
    // The folder of a portal's answer; empty when it holds none.
    static QString folderOf(const QVariantMap& results);

signals:
    void chosen(const QString& path);

private slots:
    // org.freedesktop.portal.Request.Response(response, results).
    void portalResponse(uint response, const QVariantMap& results);

private:
    FolderChooser(QWidget* window, QString title, QString acceptLabel, QDBusConnection bus);

    void askPortal();
    void stopListening();
    void showDialog();
    void finish();

    QPointer<QWidget> m_window;
    QString m_title;
    QString m_acceptLabel;
    QDBusConnection m_bus;
    QString m_requestPath;
    bool m_portalAsked = false;
    bool m_answered = false;
    QPointer<QFileDialog> m_dialog;
};

} // namespace vantle
