/*
 * Translates colour values to and from text and to and from QColor. Both text directions search
 * one table of names and fall back to numbers, so what ColorToString writes can be read back to
 * the same value. On the QColor side system colours are looked up in a palette, and FromQColor
 * returns them as plain RGB values.
 */
#include "platform/graphics/Colors.h"

#include <QApplication>
#include <QPalette>
#include <array>
#include <utility>

#include "platform/runtime/Exceptions.h"

namespace graphics {

namespace {

struct Nome {
  TColor cor;
  const char16_t *nome;
};

// In the platform's own order, so a colour with two names prints the first one.
constexpr std::array<Nome, 41> kNomes{{
    {clBlack, u"clBlack"},       {clMaroon, u"clMaroon"},       {clGreen, u"clGreen"},
    {clOlive, u"clOlive"},       {clNavy, u"clNavy"},           {clPurple, u"clPurple"},
    {clTeal, u"clTeal"},         {clGray, u"clGray"},           {clSilver, u"clSilver"},
    {clRed, u"clRed"},           {clLime, u"clLime"},           {clYellow, u"clYellow"},
    {clBlue, u"clBlue"},         {clFuchsia, u"clFuchsia"},     {clAqua, u"clAqua"},
    {clWhite, u"clWhite"},       {clMoneyGreen, u"clMoneyGreen"}, {clSkyBlue, u"clSkyBlue"},
    {clCream, u"clCream"},       {clMedGray, u"clMedGray"},
    {clSystemColor | 0, u"clScrollBar"},         {clSystemColor | 1, u"clBackground"},
    {clSystemColor | 2, u"clActiveCaption"},     {clSystemColor | 3, u"clInactiveCaption"},
    {clSystemColor | 4, u"clMenu"},              {clWindow, u"clWindow"},
    {clSystemColor | 6, u"clWindowFrame"},       {clSystemColor | 7, u"clMenuText"},
    {clWindowText, u"clWindowText"},             {clSystemColor | 9, u"clCaptionText"},
    {clSystemColor | 10, u"clActiveBorder"},     {clSystemColor | 11, u"clInactiveBorder"},
    {clSystemColor | 12, u"clAppWorkSpace"},     {clHighlight, u"clHighlight"},
    {clHighlightText, u"clHighlightText"},       {clBtnFace, u"clBtnFace"},
    {clBtnShadow, u"clBtnShadow"},               {clGrayText, u"clGrayText"},
    {clBtnText, u"clBtnText"},                   {clNone, u"clNone"},
    {clDefault, u"clDefault"},
}};

}  // namespace

QString ColorToString(TColor color) {
  for (const Nome &n : kNomes)
    if (n.cor == color) return QString::fromUtf16(n.nome);
  // The unsigned cast keeps negative values at eight digits: clInfoBk, which has no entry in the
  // table, prints as "$FF000018".
  return QStringLiteral("$%1").arg(quint32(color), 8, 16, QChar(u'0')).toUpper();
}

bool TryStringToColor(const QString &text, TColor &color) {
  const QString t = text.trimmed();
  for (const Nome &n : kNomes)
    if (t.compare(QString::fromUtf16(n.nome), Qt::CaseInsensitive) == 0) {
      color = n.cor;
      return true;
    }
  bool ok = false;
  // Parsed in 64 bits because a system colour may come as a negative decimal or as an unsigned
  // hexadecimal number above INT32_MAX.
  qint64 v = 0;
  if (t.startsWith(u'$')) v = t.mid(1).toLongLong(&ok, 16);
  else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) v = t.mid(2).toLongLong(&ok, 16);
  else v = t.toLongLong(&ok, 10);
  if (!ok || v < INT32_MIN || v > UINT32_MAX) return false;
  // Folds both spellings onto one value: "$FF000005" is 4278190085 and becomes -16777211, the same
  // as clWindow. On failure color is left unchanged.
  color = TColor(quint32(v));
  return true;
}

TColor StringToColor(const QString &text) {
  TColor c = 0;
  if (!TryStringToColor(text, c))
    throw runtime::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
  return c;
}

QColor ToQColor(TColor color, const QPalette *palette) {
  // Must come before the RGB path: neither constant has all the system bits set, so clNone would
  // be painted white and clDefault black.
  if (color == clDefault || color == clNone) return {};
  if ((color & clSystemColor) == clSystemColor) {
    const QPalette pal = palette ? *palette : QApplication::palette();
    // The low byte is the system colour's index. Those without a case of their own, clBtnFace (15)
    // among them, take the button colour.
    switch (color & 0xFF) {
      case 5: return pal.color(QPalette::Base);
      case 8: return pal.color(QPalette::Text);
      case 13: return pal.color(QPalette::Highlight);
      case 14: return pal.color(QPalette::HighlightedText);
      case 16: return pal.color(QPalette::Dark);
      case 17: return pal.color(QPalette::Disabled, QPalette::Text);
      case 18: return pal.color(QPalette::ButtonText);
      case 24: return pal.color(QPalette::ToolTipBase);
      default: return pal.color(QPalette::Button);
    }
  }
  // Red sits in the lowest byte, the reverse of Qt's order: 0x0000FF gives QColor(255, 0, 0).
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor FromQColor(const QColor &color) {
  // clNone does not survive a round trip: ToQColor makes it invalid, and it comes back as
  // clDefault. Alpha is dropped too.
  if (!color.isValid()) return clDefault;
  return TColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}

}  // namespace graphics
