#include "tests/support/Senhabd.h"

#include <array>

namespace testsupport {

QString EmbaralhaSenha(const QString &Clara) {
  static constexpr std::array<int, 40> kPosicoes = {
      3,   6,   10,  13,  15,  18,  27,  30,  31,  34,  54,  70,  73,  74,  82,  89,  90,  91,  119, 121,
      132, 135, 152, 159, 178, 191, 198, 199, 200, 201, 220, 224, 225, 226, 229, 237, 242, 247, 249, 251};
  static const QString kTamanho = QStringLiteral("EQevt{^6R4\\=/Df'd!Jl$Y;kUISi:M)c+CP9[%&N");
  static const QString kSubstituicao = QStringLiteral(
      "HW3JsfPN_+.c4dM'XA}zaR6m=DUKp2$[%7@G?Q8|it]vFjrw1n\\^CoqlT<&ZOY:,I)`u-!5hByES(#bxe;{9~0>/L*Vkg\"");
  const int n = Clara.size();
  Q_ASSERT(n <= 40);
  // Filler from the substitution alphabet, so the clear positions do not stand out.
  QString texto(255, QChar(u'x'));
  for (int i = 0; i < 254; ++i) texto[i] = kSubstituicao.at((i * 37 + 11) % 94);
  for (int k = 0; k < n; ++k) {
    const int p = kPosicoes[n - 1 - k];  // visited from the top: the k-th used position
    const int d = Clara.at(k).unicode() - 33;
    Q_ASSERT(d >= 0 && d < 94);
    texto[p - 1] = kSubstituicao.at(d);
  }
  texto[254] = n == 0 ? QChar(u' ') : kTamanho.at(n - 1);
  return texto;
}

}  // namespace testsupport
