/*
 * Lays out the rows of a source model as the grid shows them: filtered, grouped, with group
 * footers and master-detail rows. Reconstroi runs the stages in order: Filtra picks the records,
 * Agrupa orders them and builds the group tree, and Achata flattens the tree into linhas_. There
 * an entry of zero or more is a record number and a negative one encodes a group, group footer or
 * detail row. With no search, filter, grouping or detail, repassa_ is set and calls go straight to
 * the source. Changes of settings go through Reinicia, while expanding and collapsing only repeats
 * Achata, both inside a model reset.
 */
#include "components/grade/VisaoGrade.h"

#include <QColor>
#include <QHash>
#include <algorithm>
#include <limits>
#include <numeric>

#include "components/grade/ModeloDataSet.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/FloatFormat.h"

namespace cxDBGridZyn {

// PassaFiltro compares a filter's operator with these same words, so a word changed here must be
// changed there too; an unmatched operator lets every row pass.
const QStringList &OperadoresFiltro() {
  static const QStringList o{QStringLiteral("igual a"),          QStringLiteral("diferente de"),
                             QStringLiteral("menor que"),        QStringLiteral("menor ou igual a"),
                             QStringLiteral("maior que"),        QStringLiteral("maior ou igual a"),
                             QStringLiteral("contém"),           QStringLiteral("não contém"),
                             QStringLiteral("começa com"),       QStringLiteral("termina com"),
                             QStringLiteral("é vazio"),          QStringLiteral("não é vazio")};
  return o;
}

TVisaoGrade::TVisaoGrade(TModeloDataSet *fonte, QObject *parent) : QAbstractTableModel(parent), fonte_(fonte) {
  // One to one the source's changes pass as they are; otherwise the rows are made again.
  connect(fonte_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
  connect(fonte_, &QAbstractItemModel::modelReset, this, [this] {
    // After a reset the record numbers stand for other rows, so open details cannot be carried
    // over.
    mestreExpandido_.clear();
    Reconstroi();
    endResetModel();
  });
  // Rows come or go: passed on one to one, or the rows made again.
  const auto depois = [this](void (TVisaoGrade::*fim)()) {
    // In pass-through, the matching begin call was made in the "about to" handler, so only the end
    // call is due here. The pair holds because Direta looks at settings and not at rows, so
    // Reconstroi does not change repassa_ in between.
    return [this, fim] {
      if (!repassa_) return Reinicia([] {});
      Reconstroi();
      (this->*fim)();
    };
  };
  connect(fonte_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex &, int a, int b) {
    // Source rows equal view rows only in pass-through; otherwise nothing is announced now and a
    // full reset follows once the rows have changed.
    if (repassa_) beginInsertRows({}, a, b);
  });
  connect(fonte_, &QAbstractItemModel::rowsInserted, this, depois(&TVisaoGrade::endInsertRows));
  connect(fonte_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int a, int b) {
    if (repassa_) beginRemoveRows({}, a, b);
  });
  connect(fonte_, &QAbstractItemModel::rowsRemoved, this, depois(&TVisaoGrade::endRemoveRows));
  connect(fonte_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex &a, const QModelIndex &b, const QList<int> &papeis) {
            if (repassa_) {
              // A changed value may alter a total, and Reconstroi drops the cached footer texts.
              // The rows stay the same, so no reset is needed.
              if (!rodape_.empty()) Reconstroi();
              emit dataChanged(index(a.row(), a.column()), index(b.row(), b.column()), papeis);
            } else {
              // A new value can move the record to another group or in or out of a filter, so
              // everything is worked out again.
              Reinicia([] {});
            }
          });
  connect(fonte_, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int a, int b) {
    if (o == Qt::Horizontal || repassa_) {
      emit headerDataChanged(o, a, b);
      return;
    }
    // Here a and b are record numbers; each is translated to its row, and records that are
    // filtered out or inside a closed group are skipped.
    for (int r = a; r <= b; ++r)
      if (const int l = LinhaDoRegistro(r); l >= 0) emit headerDataChanged(o, l, l);
  });
  connect(fonte_, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); });
  connect(fonte_, &QAbstractItemModel::layoutChanged, this, [this] {
    Reconstroi();
    endResetModel();
  });
  Reconstroi();
}

TVisaoGrade::~TVisaoGrade() = default;

data::ClientDataSet *TVisaoGrade::DataSet() const {
  data::ClientDataSet *ds = fonte_->DataSet();
  // A closed dataset counts as none, which lets the callers get by with one null test.
  return ds && ds->Active() ? ds : nullptr;
}

// A search switched on with empty text does not count. Summaries in the footer do not either, as
// they add no rows.
bool TVisaoGrade::Direta() const {
  return (!busca_ || textoBusca_.isEmpty()) && filtros_.empty() && agrupamento_.isEmpty() && !detalhe_;
}

int TVisaoGrade::CampoDoNome(const QString &campo) const {
  data::ClientDataSet *ds = DataSet();
  if (!ds) return -1;
  const data::Field *f = ds->FindField(campo);
  return f ? f->Index() : -1;
}

// The change has to happen between begin and end, because the row count may differ as soon as a
// setting does. The grid is told about the summaries last, when the new rows can be read.
void TVisaoGrade::Reinicia(const std::function<void()> &muda) {
  beginResetModel();
  muda();
  Reconstroi();
  endResetModel();
  emit SumariosMudaram();
}

// --- filters --------------------------------------------------------------------------------

void TVisaoGrade::SetBusca(bool ativa, const QString &texto) {
  // Leaving early spares a full rebuild, and the reset of the views, when the same search is set
  // again.
  if (ativa == busca_ && texto == textoBusca_) return;
  Reinicia([&] {
    busca_ = ativa;
    textoBusca_ = texto;
  });
}

void TVisaoGrade::SetFiltros(std::vector<TFiltroColuna> filtros) {
  Reinicia([&] { filtros_ = std::move(filtros); });
}

void TVisaoGrade::SetFiltro(const TFiltroColuna &filtro) {
  std::vector<TFiltroColuna> f = filtros_;
  // Field names are compared without case, so setting a filter on "nome" replaces the one on
  // "NOME" instead of adding to it.
  std::erase_if(f, [&](const TFiltroColuna &x) { return x.Campo.compare(filtro.Campo, Qt::CaseInsensitive) == 0; });
  f.push_back(filtro);
  SetFiltros(std::move(f));
}

void TVisaoGrade::RemoveFiltro(const QString &campo) {
  std::vector<TFiltroColuna> f = filtros_;
  std::erase_if(f, [&](const TFiltroColuna &x) { return x.Campo.compare(campo, Qt::CaseInsensitive) == 0; });
  SetFiltros(std::move(f));
}

// Reads all records of the dataset, not just the ones passing the present filters, so values now
// filtered out are offered too. Nulls are left out.
QStringList TVisaoGrade::ValoresDoCampo(const QString &campo) const {
  data::ClientDataSet *ds = DataSet();
  const int fi = CampoDoNome(campo);
  if (!ds || fi < 0) return {};
  const data::Field &f = ds->Fields(fi);
  const int n = ds->RecordCount();
  if (data::IsNumericType(f.DataType()) || data::IsDateType(f.DataType())) {
    std::vector<std::pair<double, int>> v;
    for (int r = 0; r < n; ++r)
      if (!ds->IsNullAt(r, fi)) v.emplace_back(ds->FloatAt(r, fi), r);
    // Sorted by value and not by text, which puts 9 before 10. Each pair keeps a record number
    // from which the display text is then read.
    std::stable_sort(v.begin(), v.end(), [](auto &a, auto &b) { return a.first < b.first; });
    QStringList r;
    for (size_t i = 0; i < v.size(); ++i)
      if (i == 0 || v[i].first != v[i - 1].first) r << ds->DisplayTextAt(v[i].second, fi);
    // Different numbers may look alike: 1.001 and 1.002 under a two-decimal format give one text,
    // which is listed once.
    r.removeDuplicates();
    return r;
  }
  QStringList r;
  // Keeps the duplicate test quick for long lists; the order comes from the sort below.
  QSet<QString> vistos;
  for (int i = 0; i < n; ++i) {
    if (ds->IsNullAt(i, fi)) continue;
    const QString t = ds->DisplayTextAt(i, fi);
    if (!vistos.contains(t)) {
      vistos.insert(t);
      r << t;
    }
  }
  std::sort(r.begin(), r.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
  return r;
}

// Decides one filter for record r. The dataset must be open, as it is dereferenced without a test.
// The three simple modes are settled in the switch, and only custom conditions go on to the
// operators.
bool TVisaoGrade::PassaFiltro(const TFiltroColuna &f, const data::Field &campo, int r) const {
  data::ClientDataSet &ds = *DataSet();
  const int fi = campo.Index();
  const bool nulo = ds.IsNullAt(r, fi);
  const QString texto = nulo ? QString() : ds.DisplayTextAt(r, fi);
  // Text made only of spaces counts as empty, like a null.
  const bool vazio = nulo || texto.trimmed().isEmpty();
  switch (f.Modo) {
    case TFiltroColuna::Vazios: return vazio;
    case TFiltroColuna::NaoVazios: return !vazio;
    // The list holds display texts, as ValoresDoCampo returns them, and the match is exact, case
    // included. A null never matches.
    case TFiltroColuna::Lista: return !nulo && f.Valores.contains(texto);
    case TFiltroColuna::Personalizado: break;
  }
  const QString &op = f.Operador;
  if (op == u"é vazio") return vazio;
  if (op == u"não é vazio") return !vazio;
  if (op == u"contém") return texto.contains(f.Valor, Qt::CaseInsensitive);
  // A null is tested as empty text, so it passes "não contém" for any non-empty value.
  if (op == u"não contém") return !texto.contains(f.Valor, Qt::CaseInsensitive);
  if (op == u"começa com") return texto.startsWith(f.Valor, Qt::CaseInsensitive);
  if (op == u"termina com") return texto.endsWith(f.Valor, Qt::CaseInsensitive);
  int cmp = 0;
  double valor = 0;
  TDateTime data = 0;
  // Numbers are compared as numbers when the condition can be read as one, so 9 is less than 10;
  // as text it would be greater. A condition that does not parse falls through to the text
  // comparison.
  if (data::IsNumericType(campo.DataType()) && runtime::TryStrToFloat(f.Valor, valor)) {
    // A null has no place in the order, so it satisfies only "diferente de".
    if (nulo) return op == u"diferente de";
    const double v = ds.FloatAt(r, fi);
    cmp = v < valor ? -1 : v > valor ? 1 : 0;
  } else if (data::IsDateType(campo.DataType()) && runtime::TryStrToDateTime(f.Valor, data)) {
    if (nulo) return op == u"diferente de";
    const double v = ds.FloatAt(r, fi);
    cmp = v < data ? -1 : v > data ? 1 : 0;
  } else {
    // Text is compared without case; a null takes part as an empty string here.
    cmp = texto.compare(f.Valor, Qt::CaseInsensitive);
  }
  if (op == u"igual a") return cmp == 0;
  if (op == u"diferente de") return cmp != 0;
  if (op == u"menor que") return cmp < 0;
  if (op == u"menor ou igual a") return cmp <= 0;
  if (op == u"maior que") return cmp > 0;
  if (op == u"maior ou igual a") return cmp >= 0;
  return true;  // an operator of no meaning here filters nothing
}

// The search needs a hit in at least one shown column, after which each filter must pass as well.
bool TVisaoGrade::Passa(int r) const {
  data::ClientDataSet &ds = *DataSet();
  if (busca_ && !textoBusca_.isEmpty()) {
    bool achou = false;
    for (int c = 0; c < fonte_->columnCount() && !achou; ++c) {
      const int fi = fonte_->FieldIndex(c);
      if (fi >= 0 && !ds.IsNullAt(r, fi)) achou = ds.DisplayTextAt(r, fi).contains(textoBusca_, Qt::CaseInsensitive);
    }
    if (!achou) return false;
  }
  for (const TFiltroColuna &f : filtros_) {
    const int fi = CampoDoNome(f.Campo);
    // Filters go by field name and so work on fields that have no column; a filter on a field the
    // dataset lacks is ignored.
    if (fi >= 0 && !PassaFiltro(f, ds.Fields(fi), r)) return false;
  }
  return true;
}

void TVisaoGrade::Filtra() {
  // Memory of an earlier filter goes back too: it may have held a million entries.
  std::vector<int>().swap(ordem_);
  identidade_ = false;
  tamanhoIdentidade_ = 0;
  data::ClientDataSet *ds = DataSet();
  if (!ds) return;
  const int n = ds->RecordCount();
  // With nothing to filter, the order is just 0 to n - 1, so only its length is kept and no list
  // is filled.
  if ((!busca_ || textoBusca_.isEmpty()) && filtros_.empty()) {
    identidade_ = true;
    tamanhoIdentidade_ = n;
    return;
  }
  for (int r = 0; r < n; ++r)
    if (Passa(r)) ordem_.push_back(r);
}

std::vector<int> TVisaoGrade::RegistrosVisiveis() const {
  // Lists the records that pass the filters in display order, including those inside closed
  // groups. An unfiltered, ungrouped set of 3 gives 0, 1, 2.
  if (!identidade_) return ordem_;
  std::vector<int> r(static_cast<size_t>(tamanhoIdentidade_));
  std::iota(r.begin(), r.end(), 0);
  return r;
}

// --- grouping -------------------------------------------------------------------------------

void TVisaoGrade::SetAgrupamento(QStringList campos) {
  if (campos == agrupamento_) return;
  Reinicia([&] { agrupamento_ = std::move(campos); });
}

// Builds grupos_ and raizes_ from the order Filtra left and rearranges that order so each group is
// one unbroken run. It must follow Filtra and come before Achata.
void TVisaoGrade::Agrupa() {
  // Expanded groups stay expanded when the same values come back.
  QSet<QString> abertos;
  for (const TGrupo &g : grupos_) {
    if (!g.Expandido) continue;
    QString caminho;
    // The path is the group's text with those of its parents in front, each closed by U+001F. The
    // separator keeps "AB" under "C" apart from "B" under "CA". This has to be gathered before
    // grupos_ is cleared.
    for (int p = int(&g - grupos_.data()); p >= 0; p = grupos_[size_t(p)].Pai)
      caminho.prepend(grupos_[size_t(p)].Texto + QChar(0x1F));
    abertos.insert(caminho);
  }
  grupos_.clear();
  raizes_.clear();
  data::ClientDataSet *ds = DataSet();
  std::vector<int> campos;
  for (const QString &c : agrupamento_)
    if (const int fi = CampoDoNome(c); fi >= 0) campos.push_back(fi);
  // With no usable field, raizes_ stays empty and the order stays as filtered, which Achata lays
  // out as a flat list.
  if (!ds || campos.empty()) return;
  const size_t n = size_t(TamanhoOrdem());
  // Each level's values become ranks in their own order; a stable counting sort on the ranks,
  // innermost level first, keeps the dataset's order inside each group.
  std::vector<std::vector<int>> ranks(campos.size(), std::vector<int>(n));
  for (size_t nivel = 0; nivel < campos.size(); ++nivel) {
    const int fi = campos[nivel];
    const data::FieldType t = ds->Fields(fi).DataType();
    std::vector<int> &rk = ranks[nivel];
    if (data::IsNumericType(t) || data::IsDateType(t) || t == data::FieldType::Boolean) {
      std::vector<std::pair<double, int>> v(n);
      for (size_t i = 0; i < n; ++i) {
        const int r = Ordem(int(i));
        // Minus infinity sorts nulls before all finite values and gathers them in one group.
        v[i] = {ds->IsNullAt(r, fi) ? -std::numeric_limits<double>::infinity() : ds->FloatAt(r, fi), int(i)};
      }
      std::sort(v.begin(), v.end());
      int k = -1;
      for (size_t i = 0; i < n; ++i) {
        // The rank grows only when the value does: 5, null, 5, 2 get the ranks 2, 0, 2, 1.
        if (i == 0 || v[i].first != v[i - 1].first) ++k;
        rk[size_t(v[i].second)] = k;
      }
    } else {
      // Texts are first numbered in order of appearance and only the distinct ones are sorted,
      // which saves costly locale comparisons. A null and an empty text share one number, hence
      // one group.
      QHash<QString, int> ids;
      std::vector<QString> textos;
      for (size_t i = 0; i < n; ++i) {
        const int r = Ordem(int(i));
        const QString t = ds->IsNullAt(r, fi) ? QString() : ds->DisplayTextAt(r, fi);
        auto it = ids.find(t);
        if (it == ids.end()) {
          it = ids.insert(t, int(textos.size()));
          textos.push_back(t);
        }
        rk[i] = *it;
      }
      std::vector<int> ordemTextos(textos.size());
      std::iota(ordemTextos.begin(), ordemTextos.end(), 0);
      std::sort(ordemTextos.begin(), ordemTextos.end(),
                [&](int a, int b) { return textos[size_t(a)].localeAwareCompare(textos[size_t(b)]) < 0; });
      std::vector<int> posicao(textos.size());
      // Inverts the sorted list so a text's number leads to its place: for B, A, B the numbers 0,
      // 1, 0 become the ranks 1, 0, 1.
      for (size_t i = 0; i < ordemTextos.size(); ++i) posicao[size_t(ordemTextos[i])] = int(i);
      for (int &x : rk) x = posicao[size_t(x)];
    }
  }
  std::vector<int> perm(n), aux(n);
  std::iota(perm.begin(), perm.end(), 0);
  // The outermost level is sorted last and so rules the result; being stable, each pass keeps the
  // order set by the inner ones.
  for (size_t nivel = campos.size(); nivel-- > 0;) {
    const std::vector<int> &rk = ranks[nivel];
    // With no rows there is no maximum to take, hence the test on n.
    const int k = n ? *std::max_element(rk.begin(), rk.end()) + 1 : 0;
    std::vector<int> cont(size_t(k) + 1, 0);
    // Counts are kept one slot up, so that after the running sum cont[rank] is where that rank
    // starts. Ranks 1, 0, 1 give 0, 1, 3, and the positions come out as 1, 0, 2.
    for (int p : perm) ++cont[size_t(rk[size_t(p)]) + 1];
    for (size_t i = 1; i < cont.size(); ++i) cont[i] += cont[i - 1];
    for (int p : perm) aux[size_t(cont[size_t(rk[size_t(p)])]++)] = p;
    perm.swap(aux);
  }
  std::vector<int> ordenado(n);
  // perm holds places in the filtered order; this turns them into record numbers while ordem_
  // still has that order.
  for (size_t i = 0; i < n; ++i) ordenado[i] = Ordem(perm[i]);
  // Groups as runs of equal ranks, level by level, depth first.
  std::function<void(int, int, int, int, const QString &)> monta = [&](int nivel, int inicio, int fim, int pai,
                                                                       const QString &caminhoPai) {
    const std::vector<int> &rk = ranks[size_t(nivel)];
    for (int i = inicio; i < fim;) {
      int j = i + 1;
      while (j < fim && rk[size_t(perm[size_t(j)])] == rk[size_t(perm[size_t(i)])]) ++j;
      TGrupo g;
      g.Nivel = nivel;
      g.Pai = pai;
      // Inicio and Fim bound a half-open range of positions in the new order: ranks 0, 0, 1 make
      // the groups 0 to 2 and 2 to 3.
      g.Inicio = i;
      g.Fim = j;
      // All records of the run share the value, so the first one supplies the text.
      const int r = ordenado[size_t(i)];
      g.Texto = ds->IsNullAt(r, campos[size_t(nivel)]) ? QString() : ds->DisplayTextAt(r, campos[size_t(nivel)]);
      const QString caminho = caminhoPai + g.Texto + QChar(0x1F);
      g.Expandido = abertos.contains(caminho);
      // Groups refer to each other by index because the vector may move as it grows. A parent is
      // added before its children, so its index is always lower.
      const int indice = int(grupos_.size());
      grupos_.push_back(std::move(g));
      if (pai >= 0) grupos_[size_t(pai)].Filhos.push_back(indice);
      else raizes_.push_back(indice);
      if (nivel + 1 < int(campos.size())) monta(nivel + 1, i, j, indice, caminho);
      i = j;
    }
  };
  monta(0, 0, int(n), -1, QString());
  // Only now does the new order take effect, since the steps above still read the old one. The
  // list is no longer 0 to n - 1, so the identity shortcut is switched off.
  ordem_.swap(ordenado);
  identidade_ = false;
}

void TVisaoGrade::ExpandeTudo(bool expande) {
  // The groups stay as they are: only the rows are made again.
  beginResetModel();
  for (TGrupo &g : grupos_) g.Expandido = expande;
  // Collapsing everything closes the master records' details too, while expanding everything opens
  // groups only.
  if (!expande) std::fill(mestreExpandido_.begin(), mestreExpandido_.end(), 0);
  Achata();
  endResetModel();
}

// A detail row exists only while it is open, so it always reports true. A record reports whether
// its detail is open, and a group footer reports false.
bool TVisaoGrade::Expandido(int linha) const {
  if (TipoLinha(linha) == Detalhe) return true;
  if (TipoLinha(linha) == Registro) return MestreExpandido(RegistroDaLinha(linha));
  if (TipoLinha(linha) != Grupo) return false;
  return grupos_[size_t((-linhas_[size_t(linha)] - 1) / kTipos)].Expandido;
}

void TVisaoGrade::SetExpandido(int linha, bool expande, bool recursivo) {
  const TTipoLinha tipo = TipoLinha(linha);
  // A record can be opened only when there is a detail dataset; recursion has no meaning for it.
  if (tipo == Registro && detalhe_) {
    SetMestreExpandido(RegistroDaLinha(linha), expande);
    return;
  }
  if (tipo != Grupo) return;
  const int g = (-linhas_[size_t(linha)] - 1) / kTipos;
  beginResetModel();
  std::function<void(int)> muda = [&](int i) {
    grupos_[size_t(i)].Expandido = expande;
    // Closed children keep their state unless recursion is asked for, and then the whole subtree
    // takes the new one.
    if (recursivo)
      for (int f : grupos_[size_t(i)].Filhos) muda(f);
  };
  muda(g);
  Achata();
  endResetModel();
}

// The item is the row's code in linhas_, which stays with the same record or group when rows above
// open or close, unlike the row number. In pass-through, row and record number are the same.
int TVisaoGrade::ItemDaLinha(int linha) const {
  if (repassa_) return linha;
  return linha >= 0 && size_t(linha) < linhas_.size() ? linhas_[size_t(linha)] : -1;
}

// Like SetExpandido, but takes the code from ItemDaLinha instead of a row, so it can act on a
// group that has no row at present because a parent is closed.
void TVisaoGrade::SetExpandidoItem(int item, bool expande, bool recursivo) {
  if (item >= 0) {
    SetMestreExpandido(item, expande);
    return;
  }
  if (TTipoLinha((-item - 1) % kTipos) != Grupo) return;
  const int g = (-item - 1) / kTipos;
  // A code taken before the groups were rebuilt may point past the present ones; it is ignored.
  if (g >= int(grupos_.size())) return;
  beginResetModel();
  data::ClientDataSet *ds = DataSet();
  // The flags are indexed by record number, so the vector must cover all records before the loop
  // below writes to it.
  if (detalhe_ && ds) mestreExpandido_.resize(size_t(ds->RecordCount()), 0);
  std::function<void(int)> muda = [&](int i) {
    TGrupo &grupo = grupos_[size_t(i)];
    grupo.Expandido = expande;
    if (!recursivo) return;
    for (int f : grupo.Filhos) muda(f);
    // Only innermost groups hold records directly, so it is there that the recursion also opens or
    // closes the details.
    if (detalhe_ && grupo.Filhos.empty())
      for (int p = grupo.Inicio; p < grupo.Fim; ++p) mestreExpandido_[size_t(Ordem(p))] = expande;
  };
  muda(g);
  Achata();
  endResetModel();
}

// --- master-detail ----------------------------------------------------------------------------

void TVisaoGrade::SetDetalhe(data::ClientDataSet *detalhe, const QString &camposMestre, const QString &camposDetalhe) {
  // Open flags belong to the previous detail, so they are dropped with it.
  Reinicia([&] {
    detalhe_ = detalhe;
    camposMestre_ = camposMestre;
    camposDetalhe_ = camposDetalhe;
    mestreExpandido_.clear();
  });
}

// Finds the detail records of one master by going through the whole detail dataset, so the cost
// grows with its size at each call.
std::vector<int> TVisaoGrade::RegistrosDetalhe(int registro) const {
  std::vector<int> r;
  data::ClientDataSet *ds = DataSet();
  if (!ds || !detalhe_ || !detalhe_->Active() || registro < 0 || registro >= ds->RecordCount()) return r;
  const QStringList m = camposMestre_.split(u';', Qt::SkipEmptyParts);
  const QStringList d = camposDetalhe_.split(u';', Qt::SkipEmptyParts);
  std::vector<std::pair<int, int>> pares;
  // The lists are separated by semicolons and paired by position; "A;B" against "X" compares only
  // A with X.
  for (qsizetype i = 0; i < std::min(m.size(), d.size()); ++i) {
    const data::Field *fm = ds->FindField(m[i].trimmed());
    const data::Field *fd = detalhe_->FindField(d[i].trimmed());
    // One unknown name gives no records at all; leaving the pair out would match on fewer fields
    // and return too many.
    if (!fm || !fd) return r;
    pares.emplace_back(fm->Index(), fd->Index());
  }
  if (pares.empty()) return r;
  const int n = detalhe_->RecordCount();
  for (int i = 0; i < n; ++i) {
    bool igual = true;
    for (auto [a, b] : pares) {
      // A null key matches nothing, not even another null. Values are compared as text, so the
      // number 5 matches the string "5".
      if (ds->IsNullAt(registro, a) || detalhe_->IsNullAt(i, b) ||
          ds->ValueAt(registro, a).toString() != detalhe_->ValueAt(i, b).toString()) {
        igual = false;
        break;
      }
    }
    if (igual) r.push_back(i);
  }
  return r;
}

bool TVisaoGrade::MestreExpandido(int registro) const {
  // The flags may be shorter than the record count, so a record beyond the end counts as closed.
  return detalhe_ && registro >= 0 && size_t(registro) < mestreExpandido_.size() && mestreExpandido_[size_t(registro)];
}

void TVisaoGrade::SetMestreExpandido(int registro, bool expande) {
  data::ClientDataSet *ds = DataSet();
  // Nothing is reset when the record already has the wanted state.
  if (!detalhe_ || !ds || registro < 0 || registro >= ds->RecordCount() || MestreExpandido(registro) == expande) return;
  beginResetModel();
  mestreExpandido_.resize(size_t(ds->RecordCount()), 0);
  mestreExpandido_[size_t(registro)] = expande;
  Achata();
  endResetModel();
}

// --- summaries ----------------------------------------------------------------------------------

void TVisaoGrade::SetSumariosRodape(std::vector<TSumario> s) {
  // The rows do not change, but the cached totals do, and Reinicia also emits the signal that the
  // summaries changed.
  Reinicia([&] { rodape_ = std::move(s); });
}

void TVisaoGrade::SetSumariosGrupo(std::vector<TSumario> s) {
  // Group footer rows exist only while this list has entries, so setting it may change the number
  // of rows.
  Reinicia([&] { sumGrupo_ = std::move(s); });
}

void TVisaoGrade::SetRodapesGrupo(TRodapesGrupo r) {
  if (r == rodapesGrupo_) return;
  // The groups keep their open and closed state: only the rows are laid out again.
  beginResetModel();
  rodapesGrupo_ = r;
  Achata();
  endResetModel();
}

// Works on positions in the order, not on rows, so records in closed groups are counted too.
// *vazio tells the caller to show nothing, as opposed to a total of 0.
double TVisaoGrade::Sumario(const TSumario &s, int inicio, int fim, bool *vazio) const {
  data::ClientDataSet *ds = DataSet();
  const int fi = CampoDoNome(s.Campo);
  *vazio = true;
  if (!ds || fi < 0) return 0;
  // Starting from the two infinities lets the first value replace both; they are never returned,
  // as n is 0 in that case.
  double soma = 0, minimo = std::numeric_limits<double>::infinity(), maximo = -minimo;
  int n = 0;
  const bool numerico = data::IsNumericType(ds->Fields(fi).DataType()) || data::IsDateType(ds->Fields(fi).DataType());
  for (int i = inicio; i < fim; ++i) {
    const int r = Ordem(i);
    if (ds->IsNullAt(r, fi)) continue;
    ++n;
    // A field that is neither number nor date can only be counted.
    if (!numerico) continue;
    const double v = ds->FloatAt(r, fi);
    soma += v;
    minimo = std::min(minimo, v);
    maximo = std::max(maximo, v);
  }
  // Settled before the test for no values, so a count over nothing shows 0 while the other
  // summaries stay blank.
  if (s.Tipo == TTipoSumario::Contagem) {
    *vazio = false;
    return n;
  }
  if (n == 0 || !numerico) return 0;
  *vazio = false;
  switch (s.Tipo) {
    case TTipoSumario::Soma: return soma;
    case TTipoSumario::Minimo: return minimo;
    case TTipoSumario::Maximo: return maximo;
    // Nulls are not part of n: 10, null and 20 average 15.
    case TTipoSumario::Media: return soma / n;
    case TTipoSumario::Contagem: break;
  }
  return 0;
}

QString TVisaoGrade::Formata(const TSumario &s, double v) const {
  // A count is a plain whole number, whatever format the field has.
  if (s.Tipo == TTipoSumario::Contagem) return QString::number(qint64(v));
  data::ClientDataSet *ds = DataSet();
  const int fi = CampoDoNome(s.Campo);
  if (!ds || fi < 0) return {};
  const data::Field &f = ds->Fields(fi);
  // The field's own format comes first; the defaults by type below apply only without one.
  if (!f.DisplayFormat.isEmpty()) {
    if (data::IsDateType(f.DataType())) return runtime::FormatDateTime(f.DisplayFormat, v);
    return runtime::FormatFloat(f.DisplayFormat, v);
  }
  if (data::IsDateType(f.DataType()))
    return runtime::FormatDateTime(f.DataType() == data::FieldType::Date ? QStringLiteral("dd/mm/yyyy")
                                                                         : QStringLiteral("dd/mm/yyyy hh:nn:ss"),
                                   v);
  if (f.DataType() == data::FieldType::Currency)
    return runtime::FloatToStrF(v, runtime::TFloatFormat::ffCurrency, 15, 2);
  // An average of whole numbers may have a fraction, such as 1.5 for 1 and 2, so it goes on to the
  // general format.
  if (data::IsIntegerType(f.DataType()) && s.Tipo != TTipoSumario::Media) return QString::number(qint64(v));
  return runtime::FloatToStr(v);
}

QString TVisaoGrade::TextoRodape(int coluna) const {
  // Painted on every scroll: each column's text is worked out once per set of rows.
  if (const auto it = cacheRodape_.constFind(coluna); it != cacheRodape_.constEnd()) return *it;
  const QString campo = fonte_->NomeCampo(coluna);
  QStringList partes;
  for (const TSumario &s : rodape_) {
    // One column may have several summaries; their texts are joined by a space in the order they
    // were set.
    if (s.Campo.compare(campo, Qt::CaseInsensitive) != 0) continue;
    bool vazio = false;
    const double v = Sumario(s, 0, TamanhoOrdem(), &vazio);
    if (!vazio) partes << Formata(s, v);
  }
  // Empty texts are cached as well, so columns without a summary are not worked out again.
  // Reconstroi empties the cache.
  return cacheRodape_[coluna] = partes.join(u' ');
}

QString TVisaoGrade::TextoRodapeGrupo(int linha, int coluna) const {
  if (TipoLinha(linha) != RodapeGrupo) return {};
  const int indice = (-linhas_[size_t(linha)] - 1) / kTipos;
  // One number stands for group and column: with 4 columns, group 2 column 3 gives 2 * 5 + 3 = 13,
  // and group 3 starts at 15, so keys do not collide.
  const qint64 chave = qint64(indice) * (fonte_->columnCount() + 1) + coluna;
  if (const auto it = cacheGrupo_.constFind(chave); it != cacheGrupo_.constEnd()) return *it;
  const TGrupo &g = grupos_[size_t(indice)];
  const QString campo = fonte_->NomeCampo(coluna);
  QStringList partes;
  for (const TSumario &s : sumGrupo_) {
    if (s.Campo.compare(campo, Qt::CaseInsensitive) != 0) continue;
    bool vazio = false;
    const double v = Sumario(s, g.Inicio, g.Fim, &vazio);
    if (!vazio) partes << Formata(s, v);
  }
  return cacheGrupo_[chave] = partes.join(u' ');
}

// --- rows -----------------------------------------------------------------------------------------

void TVisaoGrade::Reconstroi() {
  // Callers wrap this in the proper begin and end calls, since it emits nothing itself. The caches
  // go first because the totals depend on the order about to be rebuilt.
  cacheRodape_.clear();
  cacheGrupo_.clear();
  Filtra();
  Agrupa();
  repassa_ = Direta();
  // Records added since the last run start closed; Achata reads these flags, so the size is set
  // before it.
  if (data::ClientDataSet *ds = DataSet(); ds && detalhe_) mestreExpandido_.resize(size_t(ds->RecordCount()), 0);
  Achata();
}

// Adds the rows of one group: heading, then subgroups or records if open, then the footer. An open
// group with records 4 and 7 and a footer takes four rows.
void TVisaoGrade::Empilha(int i) {
  const TGrupo &g = grupos_[size_t(i)];
  linhas_.push_back(Codigo(i, Grupo));
  if (g.Expandido) {
    if (!g.Filhos.empty()) {
      for (int f : g.Filhos) Empilha(f);
    } else {
      for (int p = g.Inicio; p < g.Fim; ++p) {
        const int r = Ordem(p);
        linhas_.push_back(r);
        // The detail row comes directly under its master and carries the master's record number in
        // its code.
        if (MestreExpandido(r)) linhas_.push_back(Codigo(r, Detalhe));
      }
    }
  }
  // With rgSempre a closed group still shows its footer, right under the heading.
  const bool rodape = rodapesGrupo_ == rgSempre || (rodapesGrupo_ == rgQuandoExpandido && g.Expandido);
  if (!sumGrupo_.empty() && rodape) linhas_.push_back(Codigo(i, RodapeGrupo));
}

void TVisaoGrade::Achata() {
  linhas_.clear();
  linhaDoRegistro_.clear();
  // Both lists stay empty in pass-through; the row functions test repassa_ before using them.
  if (repassa_) return;
  data::ClientDataSet *ds = DataSet();
  if (!ds) return;
  if (raizes_.empty()) {
    const int n = TamanhoOrdem();
    linhas_.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
      const int r = Ordem(i);
      linhas_.push_back(r);
      if (MestreExpandido(r)) linhas_.push_back(Codigo(r, Detalhe));
    }
  } else {
    for (int g : raizes_) Empilha(g);
  }
  // The reverse of linhas_: with rows group, 4, 2, record 4 is at row 1 and record 2 at row 2.
  // Records without a row keep -1.
  linhaDoRegistro_.assign(size_t(ds->RecordCount()), -1);
  for (size_t l = 0; l < linhas_.size(); ++l)
    if (linhas_[l] >= 0) linhaDoRegistro_[size_t(linhas_[l])] = int(l);
}

TVisaoGrade::TTipoLinha TVisaoGrade::TipoLinha(int linha) const {
  // A row out of range is also reported as Registro, so callers that go on to read the record must
  // check for -1 from RegistroDaLinha.
  if (repassa_ || linha < 0 || size_t(linha) >= linhas_.size()) return Registro;
  const int c = linhas_[size_t(linha)];
  // For a negative code, -c - 1 is zero or more; its remainder by kTipos is the row type and its
  // quotient the group or record number. The code -1 thus means type value 0, number 0.
  return c >= 0 ? Registro : TTipoLinha((-c - 1) % kTipos);
}

int TVisaoGrade::RegistroDaLinha(int linha) const {
  if (repassa_) return linha >= 0 && linha < rowCount() ? linha : -1;
  if (linha < 0 || size_t(linha) >= linhas_.size()) return -1;
  const int c = linhas_[size_t(linha)];
  if (c >= 0) return c;
  // A detail row answers with its master's record, while group headings and footers have none.
  return TTipoLinha((-c - 1) % kTipos) == Detalhe ? (-c - 1) / kTipos : -1;
}

int TVisaoGrade::LinhaDoRegistro(int registro) const {
  if (repassa_) return registro >= 0 && registro < rowCount() ? registro : -1;
  if (registro < 0 || size_t(registro) >= linhaDoRegistro_.size()) return -1;
  return linhaDoRegistro_[size_t(registro)];
}

// Only group headings and footers have a level, 0 being the outermost; records and details give
// -1.
int TVisaoGrade::NivelDaLinha(int linha) const {
  const TTipoLinha t = TipoLinha(linha);
  if (t != Grupo && t != RodapeGrupo) return -1;
  return grupos_[size_t((-linhas_[size_t(linha)] - 1) / kTipos)].Nivel;
}

int TVisaoGrade::GrupoRaizDaLinha(int linha) const {
  if (raizes_.empty() || linha < 0 || size_t(linha) >= linhas_.size()) return -1;
  int g = -1;
  const int c = linhas_[size_t(linha)];
  const TTipoLinha t = TipoLinha(linha);
  if (t == Grupo || t == RodapeGrupo) {
    g = (-c - 1) / kTipos;
  } else {
    // A record's group: the innermost one whose range holds the record's place.
    const int r = RegistroDaLinha(linha);
    // Records and their details come after the heading of their innermost group with no other
    // heading between, so the nearest heading above is the right one.
    for (int l = linha; l >= 0; --l)
      if (TipoLinha(l) == Grupo) {
        g = (-linhas_[size_t(l)] - 1) / kTipos;
        break;
      }
    (void)r;
  }
  while (g >= 0 && grupos_[size_t(g)].Pai >= 0) g = grupos_[size_t(g)].Pai;
  // The result is the position among the outermost groups, so they count 0, 1, 2 and so on,
  // whatever their indices in grupos_.
  return g < 0 ? -1 : int(std::find(raizes_.begin(), raizes_.end(), g) - raizes_.begin());
}

QString TVisaoGrade::TextoGrupo(int linha) const {
  if (TipoLinha(linha) != Grupo) return {};
  const TGrupo &g = grupos_[size_t((-linhas_[size_t(linha)] - 1) / kTipos)];
  const QString campo = agrupamento_.value(g.Nivel);
  QString titulo = campo;
  if (const int c = fonte_->ColunaDoCampo(campo); c >= 0)
    titulo = fonte_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  // The number is the count of records in the group, open or closed: a group of 3 under the
  // caption Cidade reads "Cidade : Recife (3)".
  return QStringLiteral("%1 : %2 (%3)").arg(titulo, g.Texto).arg(g.Fim - g.Inicio);
}

int TVisaoGrade::rowCount(const QModelIndex &parent) const {
  if (parent.isValid()) return 0;
  return repassa_ ? fonte_->rowCount() : int(linhas_.size());
}

int TVisaoGrade::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : fonte_->columnCount(); }

QVariant TVisaoGrade::data(const QModelIndex &index, int role) const {
  if (!index.isValid()) return {};
  const int linha = index.row();
  if (repassa_) {
    // The source model does not know this role, so it is answered here even in pass-through.
    if (role == PapelTipoLinha) return int(Registro);
    return fonte_->data(fonte_->index(linha, index.column()), role);
  }
  if (size_t(linha) >= linhas_.size()) return {};
  const TTipoLinha tipo = TipoLinha(linha);
  if (role == PapelTipoLinha) return int(tipo);
  if (role == PapelNivel) return NivelDaLinha(linha);
  switch (tipo) {
    case Registro: return fonte_->data(fonte_->index(linhas_[size_t(linha)], index.column()), role);
    case Grupo:
      // The heading text is given for column 0 only; the other cells of the row are empty.
      if (role == Qt::DisplayRole && index.column() == 0) return TextoGrupo(linha);
      return {};
    case RodapeGrupo:
      if (role == Qt::DisplayRole) return TextoRodapeGrupo(linha, index.column());
      // Footer cells take the alignment of the column's first record, so totals line up with the
      // values.
      if (role == Qt::TextAlignmentRole) return fonte_->data(fonte_->index(0, index.column()), role);
      if (role == Qt::BackgroundRole) return QColor(0xF0, 0xF0, 0xF0);  // set apart from the records
      return {};
    case Detalhe: return {};
  }
  return {};
}

void TVisaoGrade::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const {
  // The view's own roles must be answered by data, so a request that contains one goes to the base
  // class, which asks role by role. Pure requests for a record go to the source in one call.
  const auto proprio = [](const QModelRoleData &r) { return r.role() == PapelTipoLinha || r.role() == PapelNivel; };
  if (index.isValid() && std::none_of(roleDataSpan.begin(), roleDataSpan.end(), proprio)) {
    const int linha = index.row();
    if (repassa_) return fonte_->multiData(fonte_->index(linha, index.column()), roleDataSpan);
    if (size_t(linha) < linhas_.size() && TipoLinha(linha) == Registro)
      return fonte_->multiData(fonte_->index(linhas_[size_t(linha)], index.column()), roleDataSpan);
  }
  QAbstractTableModel::multiData(index, roleDataSpan);
}

QVariant TVisaoGrade::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal || repassa_) return fonte_->headerData(section, orientation, role);
  // The type is tested first because RegistroDaLinha also gives a record for a detail row, which
  // would then repeat its master's mark.
  const int r = TipoLinha(section) == Registro ? RegistroDaLinha(section) : -1;
  if (r < 0) return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
  // A master record's indicator shows whether a click opens or closes its detail.
  if (detalhe_ && role == Qt::DisplayRole)
    return fonte_->headerData(r, orientation, role).toString() +
           (MestreExpandido(r) ? QStringLiteral("\u2212") : QStringLiteral("+"));
  return fonte_->headerData(r, orientation, role);
}

Qt::ItemFlags TVisaoGrade::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Headings, footers and details are enabled but neither selectable nor editable.
  if (TipoLinha(index.row()) != Registro) return Qt::ItemIsEnabled;
  return fonte_->flags(fonte_->index(RegistroDaLinha(index.row()), index.column()));
}

// The row is translated to its record before writing. The source then reports the change, which
// comes back through the signals connected in the constructor and may rebuild the rows.
bool TVisaoGrade::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || TipoLinha(index.row()) != Registro) return false;
  return fonte_->setData(fonte_->index(RegistroDaLinha(index.row()), index.column()), value, role);
}

void TVisaoGrade::sort(int column, Qt::SortOrder order) {
  // Sorting is done by the source on the dataset itself; this view has no sort of its own and
  // follows the signals that result. While IgnoraOrdenacao is set, requests are dropped.
  if (!IgnoraOrdenacao) fonte_->sort(column, order);
}

}  // namespace cxDBGridZyn
