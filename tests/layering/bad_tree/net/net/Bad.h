#include "app/MainWindow.h"
#include "net/WebRequest.h"
