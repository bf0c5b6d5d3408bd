#include "desktop/h_system_tray_icon.h"

#include "core/store_if_changed.h"

void HAction::setText(const QString& text) { storeIfChanged(this, m_text, text, &HAction::textChanged); }

void HSystemTrayIcon::setToolTip(const QString& toolTip) {
  storeIfChanged(this, m_toolTip, toolTip, &HSystemTrayIcon::toolTipChanged);
}

void HSystemTrayIcon::setIcon(const QUrl& icon) { storeIfChanged(this, m_icon, icon, &HSystemTrayIcon::iconChanged); }

void HSystemTrayIcon::setMenu(HMenu* menu) { storeIfChanged(this, m_menu, menu, &HSystemTrayIcon::menuChanged); }
