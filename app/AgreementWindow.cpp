#include "app/AgreementWindow.h"

#include <QFile>

#include "app/Resources.h"
#include "ui_AgreementWindow.h"

namespace corvanta {

AgreementWindow::AgreementWindow(DisclaimerSettings& settings, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::AgreementWindow>()), settings_(settings) {
    InitResources();
    ui_->setupUi(this);
    move(50, 50);
    QFile text(QStringLiteral(":/corvanta/agreement.txt"));
    if (text.open(QIODevice::ReadOnly)) ui_->编辑框1->setPlainText(QString::fromUtf8(text.readAll()));
    connect(ui_->按钮2, &QPushButton::clicked, this, &AgreementWindow::Agree);
    connect(ui_->按钮1, &QPushButton::clicked, this, &AgreementWindow::Refuse);
    // Enter alone must decide nothing: a stray key on a fresh start would otherwise refuse and
    // end the program. Neither button is a default one (see the layout), and the keyboard starts
    // in the text, where reading begins.
    ui_->按钮1->setDefault(false);
    ui_->按钮2->setDefault(false);
    ui_->编辑框1->setFocus(Qt::OtherFocusReason);
    // Closing the window is not an answer: the gate reads the stored one again.
}

AgreementWindow::~AgreementWindow() = default;

void AgreementWindow::Agree() {
    settings_.WriteAnswer(DisclaimerSettings::kAgreed);
    accept();
}

void AgreementWindow::Refuse() {
    settings_.WriteAnswer(DisclaimerSettings::kRefused);
    reject();
}

}  // namespace corvanta
