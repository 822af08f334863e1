#include "common/zynutils/Descriptografia.h"

#include <array>
#include <string_view>

namespace ZynUtils {
namespace {

// The positions (1-based) that carry clear characters; 40 of them, so a clear text of n
// characters uses the n lowest when visited from the top down.
constexpr std::array<int, 40> kPosicoes = {
    3,   6,   10,  13,  15,  18,  27,  30,  31,  34,  54,  70,  73,  74,  82,  89,  90,  91,  119, 121,
    132, 135, 152, 159, 178, 191, 198, 199, 200, 201, 220, 224, 225, 226, 229, 237, 242, 247, 249, 251};

// Position n (1-based) of the last character's entry here is the clear text's length.
constexpr std::u16string_view kAlfabetoTamanho = u"EQevt{^6R4\\=/Df'd!Jl$Y;kUISi:M)c+CP9[%&N";

// A scrambled character at position i of kSubstituicao stands for position i of kDestino.
constexpr std::u16string_view kSubstituicao =
    u"HW3JsfPN_+.c4dM'XA}zaR6m=DUKp2$[%7@G?Q8|it]vFjrw1n\\^CoqlT<&ZOY:,I)`u-!5hByES(#bxe;{9~0>/L*Vkg\"";
constexpr std::u16string_view kDestino =
    u"!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

static_assert(kAlfabetoTamanho.size() == 40);
static_assert(kSubstituicao.size() == 94 && kDestino.size() == 94);

}  // namespace

QString DescriptografaTexto(const QString &Texto) {
  if (Texto.isEmpty()) return {};
  const auto tamanho = kAlfabetoTamanho.find(Texto.back().unicode());
  if (tamanho == std::u16string_view::npos) return {};
  const int n = static_cast<int>(tamanho) + 1;

  QString clara;
  clara.reserve(n);
  int visitadas = 0;
  for (auto p = kPosicoes.rbegin(); p != kPosicoes.rend(); ++p) {
    if (visitadas++ < static_cast<int>(kPosicoes.size()) - n) continue;
    // A text cut short by hand or by a bad copy must not read past its end.
    if (*p > Texto.size()) continue;
    const auto i = kSubstituicao.find(Texto.at(*p - 1).unicode());
    if (i != std::u16string_view::npos) clara.append(QChar(kDestino[i]));
  }
  return clara;
}

}  // namespace ZynUtils
