#pragma once
// TJanelaAguarde: the borderless window shown while a long operation runs: 500 by 200 pixels,
// centred on the desktop, filled by a rectangle, with one transparent centred label 100 pixels high
// at top 80. TAguarde shows one for the life of a block and closes and frees it on every way out
// of the block (a failure included), then lets pending events run.

#include <QString>
#include <QWidget>
#include <memory>

class QLabel;

namespace Aguarde {

struct TRotulo {
  QString Texto;
  int Esquerda = 50;  // pixels from the window's left
  int Largura = 400;  // pixels
  int TamanhoFonte = 14;
};

class TJanelaAguarde : public QWidget {
  Q_OBJECT
 public:
  explicit TJanelaAguarde(const TRotulo &Rotulo);
  QLabel *Rotulo() const { return rotulo_; }

 private:
  QLabel *rotulo_;
};

class TAguarde {
 public:
  // Nothing is shown when Mostrar is false.
  TAguarde(bool Mostrar, const TRotulo &Rotulo);
  ~TAguarde();
  TAguarde(const TAguarde &) = delete;
  TAguarde &operator=(const TAguarde &) = delete;
  TJanelaAguarde *Janela() const { return janela_.get(); }

 private:
  std::unique_ptr<TJanelaAguarde> janela_;
};

}  // namespace Aguarde
