#pragma once

#include "store/AppSection.h"

#include <QWidget>

#include <optional>

namespace vantle {

class StyledButton;

// The top bar's section switch: Board and Files (the decisions section has
// no item). The shown section is filled; the first-run pulse target gets a
// lime ring.
class ShellSectionTabs : public QWidget {
    Q_OBJECT
public:
    explicit ShellSectionTabs(QWidget* parent = nullptr);

    void setSelection(AppSection section);
    void setPulseTarget(std::optional<AppSection> target);
    std::optional<AppSection> pulseTarget() const { return m_pulse; }
    StyledButton* button(AppSection section) const;

signals:
    void picked(AppSection section);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StyledButton* m_board;
    StyledButton* m_files;
    AppSection m_selection = AppSection::board;
    std::optional<AppSection> m_pulse;
};

} // namespace vantle
