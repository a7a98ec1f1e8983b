#include <qt6keychain/keychain.h>
#include <QTimer>
#include <QWidget>
