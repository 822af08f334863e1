#include "common/imagem/Imagem.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include "platform/graphics/Lanczos.h"
#include "platform/runtime/Exceptions.h"

namespace Imagem {

TTipoImagem IdentificaTipoImagem(QIODevice &Stream) {
  // peek reads without moving the position, on files and sequential devices alike.
  const QByteArray inicio = Stream.peek(8);
  if (inicio.startsWith("GIF")) return tiGIF;
  if (inicio.startsWith("\xFF\xD8\xFF")) return tiJPEG;
  if (inicio.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8))) return tiPNG;
  if (inicio.startsWith("BM")) return tiBMP;
  return tiNenhum;
}

bool RedimensionaImagem(QIODevice &Entrada, QIODevice &Saida, int Largura, int Altura, graphics::TColor Fundo,
                        TTipoImagem Tipo) {
  if (Tipo == tiNenhum) Tipo = IdentificaTipoImagem(Entrada);
  static const char *const kFormatos[] = {nullptr, "BMP", "GIF", "JPEG", "PNG"};
  if (Tipo <= tiNenhum || Tipo > tiPNG) return false;

  // A GIF is decoded like the others (its first frame): an empty box reported as a resized
  // image would be a failure passed off as success.
  QImageReader leitor(&Entrada, kFormatos[Tipo]);
  leitor.setAutoTransform(false);
  const QImage imagem = leitor.read();
  if (imagem.isNull())
    throw runtime::Exception(QStringLiteral("Imagem inválida: %1").arg(leitor.errorString()));

  QImage alvo(Largura, Altura, QImage::Format_RGB32);
  alvo.fill(graphics::ToQColor(Fundo).rgb());
  QPainter pintor(&alvo);
  pintor.setCompositionMode(QPainter::CompositionMode_Source);  // opaque: nothing blends
  // An image larger than the box is reduced by one factor on both sides, so that it fits whole,
  // and then placed like a smaller one: stretched to the box, a portrait photo went into the
  // blob squashed, its proportions lost with the original. The box keeps its size either way.
  QImage desenho = imagem;
  if (imagem.width() > Largura || imagem.height() > Altura) {
    const double fator = std::min(static_cast<double>(Largura) / imagem.width(),
                                  static_cast<double>(Altura) / imagem.height());
    const int l = std::max(1, std::min(static_cast<int>(std::lround(imagem.width() * fator)), Largura));
    const int a = std::max(1, std::min(static_cast<int>(std::lround(imagem.height() * fator)), Altura));
    desenho = graphics::ResampleLanczos3(imagem, l, a);
  }
  // Integer division floors here: both sides are never negative.
  const int esquerda = (Largura - desenho.width()) / 2, topo = (Altura - desenho.height()) / 2;
  pintor.drawImage(esquerda, topo, desenho.convertToFormat(QImage::Format_RGB32));
  pintor.end();

  QImageWriter escritor(&Saida, "JPEG");
  escritor.setQuality(80);
  if (!escritor.write(alvo))
    throw runtime::Exception(QStringLiteral("Não foi possível gravar a imagem: %1").arg(escritor.errorString()));
  return true;
}

}  // namespace Imagem
