#include "desktop/h_system_tray_icon.h"

void HAction::setText(const QString& text) {
  if (m_text == text) return;
  m_text = text;
  emit textChanged();
}

void HSystemTrayIcon::setToolTip(const QString& toolTip) {
  if (m_toolTip == toolTip) return;
  m_toolTip = toolTip;
  emit toolTipChanged();
}

void HSystemTrayIcon::setIcon(const QUrl& icon) {
  if (m_icon == icon) return;
  m_icon = icon;
  emit iconChanged();
}

void HSystemTrayIcon::setMenu(HMenu* menu) {
  if (m_menu == menu) return;
  m_menu = menu;
  emit menuChanged();
}
