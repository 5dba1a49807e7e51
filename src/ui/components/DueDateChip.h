#pragma once

#include "DueChipModel.h"

#include <QWidget>

namespace vantle {

// A card's due date as a coloured chip ("Today", "Fri", "3d late" with a
// warning triangle). It reads the present moment and the user's calendar
// when its date is set and each time it is drawn; its size follows what it
// showed last. A date that does not parse shows nothing.
class DueDateChip : public QWidget {
    Q_OBJECT
public:
    explicit DueDateChip(const QString& isoDate, QWidget* parent = nullptr);

    void setIsoDate(const QString& isoDate);
    QString isoDate() const { return m_isoDate; }

    // What the chip shows now; none when it shows nothing.
    std::optional<DueChipModel> model() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh(const std::optional<DueChipModel>& model);

    QString m_isoDate;
    std::optional<DueChipModel> m_shown;
};

} // namespace vantle
