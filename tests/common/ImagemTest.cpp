// The image routines: kinds told by their signatures without moving the stream, and images fitted
// into a box (centred, reduced in proportion, copied, a GIF decoded), read back with QImage.
#include "common/imagem/Imagem.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "platform/runtime/Exceptions.h"

using namespace Imagem;

namespace {

QByteArray Codifica(const QImage &img, const char *formato) {
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  EXPECT_TRUE(img.save(&b, formato));
  return bytes;
}

QImage Solida(int l, int a, QColor cor) {
  QImage img(l, a, QImage::Format_RGB32);
  img.fill(cor);
  return img;
}

// A 1 x 1 red GIF (Qt writes no GIF).
QByteArray Gif1x1() {
  static const unsigned char b[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                    0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                    0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  return QByteArray(reinterpret_cast<const char *>(b), sizeof b);
}

// Resizes bytes (from a given stream position) and decodes the JPEG written.
QImage Redimensiona(const QByteArray &bytes, int l, int a, graphics::TColor fundo = graphics::clBlack,
                    TTipoImagem tipo = tiNenhum) {
  QByteArray entrada = bytes, saida;
  QBuffer in(&entrada), out(&saida);
  in.open(QIODevice::ReadOnly);
  out.open(QIODevice::WriteOnly);
  EXPECT_TRUE(RedimensionaImagem(in, out, l, a, fundo, tipo));
  EXPECT_TRUE(saida.startsWith("\xFF\xD8\xFF"));
  return QImage::fromData(saida, "JPEG");
}

// JPEG is lossy: colours compared within a margin.
bool Perto(QRgb p, QColor c, int margem = 24) {
  return std::abs(qRed(p) - c.red()) <= margem && std::abs(qGreen(p) - c.green()) <= margem &&
         std::abs(qBlue(p) - c.blue()) <= margem;
}

}  // namespace

TEST(Imagem, TipoPelaAssinaturaSemMoverOStream) {
  const QImage img = Solida(4, 4, Qt::red);
  struct {
    QByteArray bytes;
    TTipoImagem tipo;
  } casos[] = {
      {Gif1x1(), tiGIF},
      {Codifica(img, "JPEG"), tiJPEG},
      {Codifica(img, "PNG"), tiPNG},
      {Codifica(img, "BMP"), tiBMP},
      {QByteArray("\x89PNG\r\n"), tiNenhum},  // a cut signature is no PNG
      {QByteArray("%PDF-1.4"), tiNenhum},
      {QByteArray(), tiNenhum},
  };
  for (auto &c : casos) {
    QByteArray dados = "xx" + c.bytes;
    QBuffer b(&dados);
    b.open(QIODevice::ReadOnly);
    b.seek(2);
    EXPECT_EQ(IdentificaTipoImagem(b), c.tipo) << c.bytes.left(8).toHex().toStdString();
    EXPECT_EQ(b.pos(), 2);
  }
}

TEST(Imagem, MenorQueACaixaFicaCentradaSobreOFundo) {
  // 100 x 50 into 200 x 200: at (50, 75), white background around it.
  const QImage r = Redimensiona(Codifica(Solida(100, 50, Qt::blue), "PNG"), 200, 200, graphics::clWhite);
  ASSERT_EQ(r.size(), QSize(200, 200));
  EXPECT_TRUE(Perto(r.pixel(100, 100), Qt::blue));
  EXPECT_TRUE(Perto(r.pixel(52, 77), Qt::blue));
  EXPECT_TRUE(Perto(r.pixel(147, 122), Qt::blue));
  EXPECT_TRUE(Perto(r.pixel(47, 100), Qt::white));
  EXPECT_TRUE(Perto(r.pixel(100, 72), Qt::white));
  EXPECT_TRUE(Perto(r.pixel(100, 127), Qt::white));
  EXPECT_TRUE(Perto(r.pixel(152, 100), Qt::white));

  // Odd margins round down: 11 x 11 into 20 x 20 covers columns and rows 4 to 14.
  const QImage p = Redimensiona(Codifica(Solida(11, 11, Qt::white), "BMP"), 20, 20, graphics::clBlack);
  EXPECT_GT(qGray(p.pixel(4, 10)), 128);
  EXPECT_GT(qGray(p.pixel(10, 4)), 128);
  EXPECT_LT(qGray(p.pixel(15, 10)), 128);
  EXPECT_LT(qGray(p.pixel(10, 15)), 128);
}

TEST(Imagem, MaiorQueACaixaReduzidaNaProporcaoECentrada) {
  // 400 x 100, left half red and right half green, into 200 x 200: 200 x 50 at (0, 75), the
  // background above and below; stretched over the box it came out four times as tall.
  QImage img = Solida(400, 100, Qt::red);
  QPainter(&img).fillRect(200, 0, 200, 100, Qt::green);
  const QImage r = Redimensiona(Codifica(img, "PNG"), 200, 200, graphics::clWhite);
  ASSERT_EQ(r.size(), QSize(200, 200));
  for (int y : {78, 100, 121}) {
    EXPECT_TRUE(Perto(r.pixel(5, y), Qt::red)) << y;
    EXPECT_TRUE(Perto(r.pixel(195, y), Qt::green)) << y;
  }
  for (int y : {2, 71, 128, 197}) {
    EXPECT_TRUE(Perto(r.pixel(5, y), Qt::white)) << y;
    EXPECT_TRUE(Perto(r.pixel(195, y), Qt::white)) << y;
  }

  // Worked by hand: factor min(box / side) on both sides, rounded to whole pixels, never below 1,
  // offsets rounded down.
  struct {
    int largura, altura, caixaL, caixaA;
    QRect ocupado;  // where the image lands
  } casos[] = {
      {100, 400, 200, 200, QRect(75, 0, 50, 200)},   // portrait: narrowed, centred across
      {300, 10, 200, 200, QRect(0, 96, 200, 7)},     // one side too big is enough: 6.67 rows round to 7
      {300, 200, 150, 150, QRect(0, 25, 150, 100)},  // both too big, the wider one rules
      {2000, 1500, 300, 300, QRect(0, 37, 300, 225)},
  };
  for (const auto &c : casos) {
    const QImage t = Redimensiona(Codifica(Solida(c.largura, c.altura, Qt::blue), "PNG"), c.caixaL, c.caixaA,
                                  graphics::clWhite);
    ASSERT_EQ(t.size(), QSize(c.caixaL, c.caixaA)) << c.largura << "x" << c.altura;
    const QRect o = c.ocupado;
    EXPECT_TRUE(Perto(t.pixel(o.center()), Qt::blue)) << c.largura << "x" << c.altura;
    // Two pixels inside each edge of the image, two outside where there is background.
    if (o.width() > 4) {
      EXPECT_TRUE(Perto(t.pixel(o.left() + 2, o.center().y()), Qt::blue)) << c.largura;
      EXPECT_TRUE(Perto(t.pixel(o.right() - 2, o.center().y()), Qt::blue)) << c.largura;
    }
    if (o.height() > 4) {
      EXPECT_TRUE(Perto(t.pixel(o.center().x(), o.top() + 2), Qt::blue)) << c.largura;
      EXPECT_TRUE(Perto(t.pixel(o.center().x(), o.bottom() - 2), Qt::blue)) << c.largura;
    }
    if (o.left() >= 3) EXPECT_TRUE(Perto(t.pixel(o.left() - 3, o.center().y()), Qt::white)) << c.largura;
    if (o.right() + 3 < c.caixaL) EXPECT_TRUE(Perto(t.pixel(o.right() + 3, o.center().y()), Qt::white)) << c.largura;
    if (o.top() >= 3) EXPECT_TRUE(Perto(t.pixel(o.center().x(), o.top() - 3), Qt::white)) << c.largura;
    if (o.bottom() + 3 < c.caixaA) EXPECT_TRUE(Perto(t.pixel(o.center().x(), o.bottom() + 3), Qt::white)) << c.largura;
  }
}

TEST(Imagem, DoMesmoTamanhoECopiadaEGifEDecodificado) {
  QImage img = Solida(300, 150, Qt::yellow);
  QPainter(&img).fillRect(0, 0, 150, 150, Qt::darkCyan);
  const QImage r = Redimensiona(Codifica(img, "JPEG"), 300, 150, graphics::clWhite, tiJPEG);
  ASSERT_EQ(r.size(), QSize(300, 150));
  EXPECT_TRUE(Perto(r.pixel(10, 10), Qt::darkCyan));
  EXPECT_TRUE(Perto(r.pixel(290, 140), Qt::yellow));

  // The GIF's red pixel, not an empty white box.
  const QImage g = Redimensiona(Gif1x1(), 1, 1, graphics::clWhite);
  ASSERT_EQ(g.size(), QSize(1, 1));
  EXPECT_TRUE(Perto(g.pixel(0, 0), Qt::red, 40));
}

TEST(Imagem, TipoDesconhecidoNaoGravaECorrompidoLevanta) {
  QByteArray lixo("%PDF-1.4 nada"), saida;
  QBuffer in(&lixo), out(&saida);
  in.open(QIODevice::ReadOnly);
  out.open(QIODevice::WriteOnly);
  EXPECT_FALSE(RedimensionaImagem(in, out, 10, 10, graphics::clBlack));
  EXPECT_TRUE(saida.isEmpty());

  QByteArray corrompido = QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(40, '\x01');
  QBuffer c(&corrompido);
  c.open(QIODevice::ReadOnly);
  EXPECT_THROW(RedimensionaImagem(c, out, 10, 10, graphics::clBlack), runtime::Exception);
}
