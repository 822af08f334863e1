#pragma once
// The columns a selection component declares for its search window, in order. TListaColunas
// keeps them for the component (C is its column, a TColunaBusca with whatever it adds); the window
// reads them through TColunasBusca (TfrmFindRegistro::MontaColunas).

#include <QString>
#include <vector>

namespace FindRegistro {

struct TColunaBusca {
  QString Titulo;   // caption; without accents, the name of its field in the list
  int Tamanho = 0;  // display width in characters; 0 or less keeps the field's own
  QString Mascara;  // numeric display format; a masked column is held as a float
};

class TColunasBusca {
 public:
  virtual int Count() const = 0;
  virtual const TColunaBusca &Coluna(int i) const = 0;

 protected:
  ~TColunasBusca() = default;
};

template <class C>
class TListaColunas : public TColunasBusca {
 public:
  C &AddCamposColumn() { return itens_.emplace_back(); }
  void Clear() { itens_.clear(); }
  int Count() const override { return int(itens_.size()); }
  C &operator[](int i) { return itens_.at(size_t(i)); }
  const C &operator[](int i) const { return itens_.at(size_t(i)); }
  const TColunaBusca &Coluna(int i) const override { return (*this)[i]; }

 protected:
  std::vector<C> itens_;
};

}  // namespace FindRegistro
