#pragma once
// The disclaimer and licence a user must agree to once before the program opens.
#include <QDialog>

#include <memory>
#include "platform/DisclaimerSettings.h"

namespace Ui {
class AgreementWindow;
}

namespace corvanta {

class AgreementWindow : public QDialog {
    Q_OBJECT
public:
    explicit AgreementWindow(DisclaimerSettings& settings, QWidget* parent = nullptr);
    ~AgreementWindow() override;

private:
    void Agree();
    void Refuse();

    std::unique_ptr<Ui::AgreementWindow> ui_;
    DisclaimerSettings& settings_;
};

}  // namespace corvanta
