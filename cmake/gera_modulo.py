#!/usr/bin/env python3
"""Emits the C++ of a business module pair (client and server module) from its declaration (.par).

Usage: gera_modulo.py DECLARATION OUT_DIR INCLUDE_PATH
Writes OUT_DIR/<stem>.h (the pair's header, included as INCLUDE_PATH) and OUT_DIR/<stem>_par.cpp
(both constructors, the providers and their key marks, the binding of the client datasets, and the
client operations that only forward to the server).

A declaration is the pair's header with a few lines of its own; a line starting with '@' is one of
these, any other line is C++ and goes to the header as it stands:
  @servidor CLASS : BASES     the server class; its body follows, up to the next section
  @cliente CLASS : BASES      the client class; its body follows. A pair without it is a server
                              module alone: no client class, no forwards, no client datasets
  @rodape                     what follows goes after both classes
  @tabela                     the pair's datasets (below) follow, up to the next section
  (what precedes the first section opens the header: includes, the pair's namespace)
  @# TEXT                     a comment of the declaration, not copied anywhere
  @opcoes-servidor EXPR       the second argument of TModuloServidor's constructor
  @opcoes-cliente EXPR        the second argument of TModuloCliente's constructor
  @inclui-cpp "PATH"          an include the forwarders need (the header's own come anyway)
  @sem-conjuntos              the pair has no datasets: two plain classes with constructors of their
                              own (not on TModuloServidor / TModuloCliente); only the header and the
                              forwards are generated, no AoCriar
  @acesso-servidor EXPR       how the client's forwards reach the server module (default Servidor())
  @conjuntos                  in a class body: the pair's datasets are declared here (below)
  @encaminhadas               in the client's body: the forwarding operations are declared here
  @op DECLARATION;            in the server's body: an operation of the server that the client
                              forwards under the same signature (up to the ';', over several lines;
                              a '// comment' after the ';' stays on the server's declaration)
  @op-manual DECLARATION;     the same, but the client side is written by hand
  @unidade "PATH"             the header of the subject unit the operations that follow call (the
                              forwarders' file includes it); holds until the next @unidade
  @chama DECLARATION => ALVO; in either class body: a member function (static allowed) whose body is
                              the call ALVO (below); it is not forwarded to the client
An operation (@op, @op-manual) may end in '=> ALVO' too: its server body is then generated as well.
ALVO is the unit function the operation hands its work to:
  Unidade::Funcao             called with this module's context first, then every parameter of the
                              operation in order
  Unidade::Funcao(ARGS)       called with ARGS as written, where '@contexto' is this module's
                              context, '@contexto(P)' the same with the caller's callback P (a
                              parameter), and '...' the operation's parameters in order, save those
                              ARGS names elsewhere ('{...}': the same, braced into one argument, for
                              a unit that takes them as one parameter struct with its members in
                              the operation's order); no '@contexto': the unit takes no context
  MEMBRO = Unidade::Funcao... a void operation that keeps the unit's answer in a member
The context is ContextoDoModulo(*this) on the server and ContextoDoModulo(<@acesso-servidor>) on
the client. A non-void operation returns the unit's answer.
Each constructor runs the datasets' set-up and then AoCriar(), written by hand (the generator
declares it, private). Each class of a pair with datasets answers ContextoAplicacao(): the
application context of ContextoDoModulo (on the client, that of its server module), which its own
code reads instead of the global accessor. The client binds its datasets in LigaConjuntos(TModuloServidor &), the
server its own client datasets in LigaConjuntosProprios(): both generated, called by hand from
SetaConexao.

Marks of an operation's parameters and result (server side / client side):
  TYPE NAME = @EXPR     a parameter only the server takes; the client passes EXPR
  TDateTime@texto NAME  text in the default date-time format on the server, TDateTime on the client
  @op[NAME] ...         the client's operation is called NAME
The client declares them, in the server's order, where its body says @encaminhadas.

Datasets, in the table: a block opened by '@conjunto SUFFIX FLAGS...' with the statement on the
following lines indented by four blanks (joined by one blank); '//' lines between them are
comments of the table. The datasets are made in the order of the table.
The server's SQL dataset is "sds<SUFFIX>", its provider "dsp<SUFFIX>", the client's client dataset
"cds<SUFFIX>", the client's TSQLDataSetQuor "sds<SUFFIX>". Flags:
  cliente        the client has cds<SUFFIX>       quor        the client has sds<SUFFIX>
  servidor       the server has its own cds<SUFFIX> on its provider (reconcilia: with only the
                 reconcile-error hook, not the four default ones)
  so-cliente     no server dataset (an in-memory client dataset)
  sem-provedor   no provider              comando     the provider takes the client's statement
  chave          updates find the row by the key fields only
  sem-eventos    the client's cds<X> without the default hooks (quor-sem-eventos: its sds<X>)
  parametros=A,B the parameters the client's cds<X> sends, beside those of the server's statement
  sem-prefixo    the server's dataset is called SUFFIX itself (a scratch dataset without provider)
  marca=A,B      after open, every field written and A, B the key (marca?=: those present)
  nao-grava=A,B  after open, those never written      apos-abrir=FUNC  the after-open routine
A line '@grupo COMMENT' in the block names the server's datasets that follow in its header.
"""
import os
import re
import sys

# The dataset flags without a value: the setting each one makes.
BANDEIRAS = {
    'cliente': ('cliente', True), 'quor': ('quor', True), 'servidor': ('servidor', True),
    'chave': ('chave', True), 'reconcilia': ('reconcilia', True), 'so-cliente': ('so_cliente', True),
    'sem-provedor': ('sem_provedor', True), 'comando': ('aceita_comando', True),
    'sem-eventos': ('eventos', False), 'quor-sem-eventos': ('eventos_quor', False),
    'sem-prefixo': ('prefixo', False),
}
IDENT = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')
LARGURA = 118


class Fail(Exception):
    pass


def divide_params(texto, abre='(<[{', fecha=')>]}'):
    """Splits a parameter list at its top-level commas (brackets are the characters of abre and
    fecha)."""
    partes, nivel, atual = [], 0, ''
    for ch in texto:
        nivel += ch in abre
        nivel -= ch in fecha
        if ch == ',' and nivel == 0:
            partes.append(atual.strip())
            atual = ''
        else:
            atual += ch
    if atual.strip():
        partes.append(atual.strip())
    return partes


def param(texto, where):
    p = dict(injeta=None, texto_data=False)
    m = re.match(r'^(.*?)\s*=\s*@(.+)$', texto, re.S)
    if m:
        texto, p['injeta'] = m.group(1), m.group(2).strip()
    padrao = None
    m = re.match(r'^(.*?)\s*=\s*(.+)$', texto, re.S)
    if m:
        texto, padrao = m.group(1), m.group(2).strip()
    m = re.match(r'^(.*?)([A-Za-z_][A-Za-z0-9_]*)$', texto.strip(), re.S)
    if not m:
        raise Fail(f'{where}: parameter without a name: {texto}')
    tipo, nome = m.group(1).strip(), m.group(2)
    if tipo.startswith('TDateTime@texto'):
        p['texto_data'] = True
        tipo = 'TDateTime'
    p.update(tipo=tipo, nome=nome, padrao=padrao)
    return p


def declaracao(p, lado):
    if lado == 'servidor' and p['texto_data']:
        t = 'const QString &'
    else:
        t = p['tipo'] + ('' if p['tipo'].endswith(('&', '*')) else ' ')
    d = t + p['nome']
    if p['padrao'] and lado != 'definicao':
        d += ' = ' + p['padrao']
    return d


def fim_de_linha(linha, where):
    """A line of an operation and the comment that ends it ('//' outside a literal), if any."""
    m = re.match(r'^((?:[^"/]|/(?!/)|"[^"]*")*)//\s?(.*)$', linha)
    if not m:
        return linha, None
    return m.group(1).rstrip(), m.group(2).rstrip()


def operacao(texto, manual, where, estatico=False):
    nome_cliente = None
    m = re.match(r'^\[(\w+)\]\s*(.*)$', texto, re.S)
    if m:
        nome_cliente, texto = m.group(1), m.group(2)
    texto = ' '.join(texto.split()).rstrip(';').strip()
    m = re.match(r'^(.*?)\b([A-Za-z_][A-Za-z0-9_]*)\((.*)\)\s*(const)?$', texto)
    if not m:
        raise Fail(f'{where}: not an operation: {texto}')
    ret, nome, params, const = m.group(1).strip(), m.group(2), m.group(3), bool(m.group(4))
    e_estatico = estatico and ret.startswith('static ')
    if e_estatico:
        ret = ret[len('static '):].strip()
    if ret.startswith(('static', 'virtual')):
        raise Fail(f'{where}: a forwarded operation is a plain member function')
    texto_ret = ret == 'TDateTime@texto'
    if texto_ret:
        ret = 'TDateTime'
    if nome_cliente and estatico:
        raise Fail(f'{where}: @chama names no client operation')
    return dict(ret=ret, nome=nome, cliente=nome_cliente or nome, const=const, manual=manual, estatico=e_estatico,
                texto_ret=texto_ret, params=[param(t, where) for t in divide_params(params)],
                where=where)


def quebra(inicio, partes, fim, recuo):
    """inicio + partes joined by ', ' + fim, wrapped under the opening parenthesis."""
    linhas, atual = [], inicio
    alinhado = ' ' * len(inicio) if len(inicio) < 60 else ' ' * (recuo + 4)
    for i, p in enumerate(partes):
        pedaco = p + (', ' if i + 1 < len(partes) else fim)
        if len(atual) + len(pedaco.rstrip()) > LARGURA and atual.strip() and atual != inicio:
            linhas.append(atual.rstrip())
            atual = alinhado
        atual += pedaco
    if not partes:
        atual += fim
    linhas.append(atual.rstrip())
    return '\n'.join(linhas)


def assinatura(op, lado, recuo=2, classe=None):
    if lado == 'servidor':
        params = [declaracao(p, 'servidor') for p in op['params']]
        ret = 'QString' if op['texto_ret'] else op['ret']
        if op.get('estatico') and not classe:
            ret = 'static ' + ret
        nome = op['nome']
    else:
        params = [declaracao(p, 'definicao' if classe else 'cliente') for p in op['params'] if not p['injeta']]
        ret, nome = op['ret'], op['cliente']
    qual = f'{classe}::' if classe else ''
    inicio = ' ' * recuo + f'{ret}{"" if ret.endswith(("&", "*")) else " "}{qual}{nome}('
    fim = ')' + (' const' if op['const'] else '') + ('' if classe else ';')
    return quebra(inicio, params, fim, recuo)


def parse(path):
    par = dict(topo=[], servidor=None, cliente=None, rodape=[], opcoes_servidor=None, opcoes_cliente=None,
               sem_conjuntos=False, onde_sem_conjuntos=None, marca_conjuntos=False, acesso='Servidor()',
               inclui=[], conjuntos=[], ops=[], corpo_servidor=[], corpo_cliente=[], unidades=[],
               chamadas=[])
    secao = 'topo'
    conjunto = None
    comentarios = []
    grupo = None
    unidade = None
    linhas = open(path, encoding='utf-8').read().split('\n')
    if linhas and linhas[-1] == '':
        linhas.pop()
    i = 0
    while i < len(linhas):
        raw = linhas[i]
        where = f'{path}:{i + 1}'
        i += 1
        if conjunto is not None:
            if raw.startswith('    ') and raw.strip():
                conjunto['comando'].append(raw.strip())
                continue
            conjunto = None
        if raw.startswith('@#'):  # a comment of the declaration only
            continue
        if raw.startswith('@'):
            words = raw.split()
            head = re.match(r'^@[a-z-]+', raw).group(0)
            resto = raw[len(head):].strip()
            if head in ('@servidor', '@cliente'):
                secao = head[1:]
                par[secao] = resto
            elif head == '@rodape':
                secao = 'rodape'
            elif head == '@tabela':
                secao = 'tabela'
            elif head == '@opcoes-servidor':
                par['opcoes_servidor'] = resto
            elif head == '@opcoes-cliente':
                par['opcoes_cliente'] = resto
            elif head == '@inclui-cpp':
                par['inclui'].append(resto)
            elif head == '@sem-conjuntos':
                par['sem_conjuntos'], par['onde_sem_conjuntos'] = True, where
            elif head == '@acesso-servidor':
                par['acesso'] = resto
            elif head == '@grupo':
                grupo = resto
            elif head == '@unidade':
                if not re.match(r'^"[^"]+"$', resto):
                    raise Fail(f'{where}: @unidade takes the unit\'s header in quotes')
                unidade = resto
                if resto not in par['unidades']:
                    par['unidades'].append(resto)
            elif head == '@conjunto':
                if secao != 'tabela':
                    raise Fail(f'{where}: a dataset outside the table')
                conjunto = conjunto_de(words[1:], where)
                conjunto['comentarios'] = comentarios
                conjunto['grupo'] = grupo
                grupo = None
                par['conjuntos'].append(conjunto)
            elif head in ('@conjuntos', '@encaminhadas'):
                if secao not in ('servidor', 'cliente'):
                    raise Fail(f'{where}: {head} outside a class')
                par['corpo_' + secao].append((head, None))
                par['marca_conjuntos'] |= head == '@conjuntos'
            elif head in ('@op', '@op-manual', '@chama'):
                if head == '@chama' and secao not in ('servidor', 'cliente'):
                    raise Fail(f'{where}: @chama outside a class')
                if head != '@chama' and secao != 'servidor':
                    raise Fail(f'{where}: {head} outside the server class')
                texto, comentario = fim_de_linha(resto, where)
                while not texto.rstrip().endswith(';'):
                    if comentario is not None:
                        raise Fail(f'{where}: a comment inside an operation (it goes after the ";")')
                    if i >= len(linhas):
                        raise Fail(f'{where}: operation without its ";"')
                    linha, comentario = fim_de_linha(linhas[i].strip(), where)
                    texto += ' ' + linha
                    i += 1
                alvo = None
                if '=>' in texto:
                    texto, alvo = texto.split('=>', 1)
                    alvo = ' '.join(alvo.split()).rstrip(';').strip()
                    if not alvo:
                        raise Fail(f'{where}: "=>" without the unit function')
                elif head == '@chama':
                    raise Fail(f'{where}: @chama without "=> the unit function"')
                op = operacao(texto, head == '@op-manual', where, estatico=head == '@chama')
                op.update(comentario=comentario, alvo=alvo, unidade=unidade, lado=secao)
                if alvo and (op['texto_ret'] or any(p['texto_data'] for p in op['params'])):
                    raise Fail(f'{where}: a date as text crosses to the client only, not to a unit')
                if head == '@chama':
                    par['chamadas'].append(op)
                    par['corpo_' + secao].append(('@chama', op))
                else:
                    par['ops'].append(op)
                    par['corpo_servidor'].append(('@op', op))
                    if alvo:
                        par['chamadas'].append(op)
            else:
                raise Fail(f'{where}: unknown line: {raw}')
            if head != '@grupo':
                comentarios = []
            continue
        if secao == 'tabela':
            if raw.startswith('//'):
                comentarios.append(raw)
            elif raw.strip():
                raise Fail(f'{where}: not a dataset: {raw}')
            continue
        if comentarios:
            raise Fail(f'{where}: a comment of the dataset table not followed by a dataset')
        if secao in ('servidor', 'cliente'):
            par['corpo_' + secao].append((None, raw))
        else:
            par[secao].append(raw)
    if not par['servidor']:
        raise Fail(f'{path}: no @servidor')
    return par


def conjunto_de(words, where):
    if not words or not IDENT.match(words[0]):
        raise Fail(f'{where}: a dataset needs a name')
    c = dict(nome=words[0], comando=[], cliente=False, quor=False, servidor=False, so_cliente=False,
             sem_provedor=False, aceita_comando=False, chave=False, reconcilia=False, marca=None,
             se_houver=False, nao_grava=[], apos_abrir=None, eventos=True, eventos_quor=True, parametros=[],
             prefixo=True, where=where)
    for w in words[1:]:
        if w in BANDEIRAS:
            chave, valor = BANDEIRAS[w]
            c[chave] = valor
        elif w.startswith('parametros='):
            c['parametros'] = w.split('=', 1)[1].split(',')
        elif w.startswith('marca=') or w.startswith('marca?='):
            c['se_houver'] = w.startswith('marca?=')
            c['marca'] = w.split('=', 1)[1].split(',')
        elif w.startswith('nao-grava='):
            c['nao_grava'] = w.split('=', 1)[1].split(',')
        elif w.startswith('apos-abrir='):
            c['apos_abrir'] = w.split('=', 1)[1]
        else:
            raise Fail(f'{where}: unknown dataset flag {w}')
    if c['so_cliente'] and (c['servidor'] or c['quor'] or c['aceita_comando']):
        raise Fail(f'{where}: a client-only dataset has no server side')
    if not c['prefixo'] and (c['cliente'] or c['quor'] or c['servidor'] or not c['sem_provedor']):
        raise Fail(f'{where}: a dataset named without "sds" is the server\'s alone, without a provider')
    if c['nao_grava'] and c['marca'] is None:
        raise Fail(f'{where}: nao-grava goes with marca')
    return c


def check(par):
    vistos = {}
    for c in par['conjuntos']:
        if c['nome'] in vistos:
            raise Fail(f'{c["where"]}: {c["nome"]} declared twice (first at {vistos[c["nome"]]})')
        vistos[c['nome']] = c['where']
    assinaturas = {}
    for op in par['ops']:
        chave = (op['cliente'], tuple(p['tipo'] for p in op['params'] if not p['injeta']))
        if chave in assinaturas:
            raise Fail(f'{op["where"]}: the client has {op["cliente"]} so already ({assinaturas[chave]})')
        assinaturas[chave] = op['where']
    for op in par['chamadas']:
        expressao(op, par)  # refused here, before anything is written
    if par['sem_conjuntos']:
        # plain classes: nothing of the module framework is generated for them
        for c in par['conjuntos']:
            raise Fail(f'{c["where"]}: {c["nome"]} declared in a pair without datasets (@sem-conjuntos)')
        if par['marca_conjuntos'] or par['opcoes_servidor'] or par['opcoes_cliente']:
            raise Fail(f'{par["onde_sem_conjuntos"]}: a pair without datasets takes no @conjuntos or module options')
    if not par['cliente']:
        # a module without client: nothing forwards to it, nothing binds to its providers
        for op in par['ops']:
            raise Fail(f'{op["where"]}: {op["nome"]} forwarded to no client (the pair has no @cliente)')
        for c in par['conjuntos']:
            if c['cliente'] or c['quor'] or c['so_cliente']:
                raise Fail(f'{c["where"]}: {c["nome"]} is the client\'s, and the pair has no @cliente')


def nome_classe(cabeca):
    return cabeca.split(':')[0].split()[0]


def sds(c):
    return ('sds' if c['prefixo'] else '') + c['nome']


def cstr(texto):
    return '"' + texto.replace('\\', '\\\\').replace('"', '\\"') + '"'


def lista(nomes):
    return '{' + ', '.join(cstr(n) for n in nomes) + '}'


def membros(tipo, nomes, comentario, saida):
    if not nomes:
        return
    if comentario:
        saida.append('  // ' + comentario)
    saida.append(quebra(f'  {tipo} ', ['&' + n for n in nomes], ';', 2))


def com_comentario(declaracao, comentario):
    """The declaration with the comment that ended its line: after it when it fits, else above it."""
    if comentario is None:
        return declaracao
    linhas = declaracao.split('\n')
    if len(linhas[-1]) + 4 + len(comentario) <= LARGURA:
        linhas[-1] += '  // ' + comentario
        return '\n'.join(linhas)
    recuo = len(linhas[0]) - len(linhas[0].lstrip())
    return ' ' * recuo + '// ' + comentario + '\n' + declaracao


def fecha_classe(par, saida, ligacao):
    """Ends a class body: a pair with datasets declares the application context of its work and its
    private set-up (AoCriar and, when given, the declaration of its binding routine)."""
    while saida[-1] == '':
        saida.pop()
    if not par['sem_conjuntos']:
        saida.append('')
        saida.append(' public:')
        saida.append('  // The application context this module works in: the one ContextoDoModulo hands its units.')
        saida.append('  UAplicacao::TAplicacao &ContextoAplicacao();')
        saida.append('')
        saida.append(' private:')
        saida.append('  void AoCriar();  // the rest of the constructor, once the datasets exist')
        if ligacao:
            saida.append(ligacao)
    saida.append('};')


def gera_h(par, origem):
    sv = nome_classe(par['servidor'])
    h = [f'// Generated by cmake/gera_modulo.py from {origem}: edit that file, not this one.']
    h += par['topo']
    if not par['sem_conjuntos']:
        while h[-1] == '':
            h.pop()
        h += ['', 'namespace UAplicacao {', 'class TAplicacao;', '}', '']

    h.append(f'class {par["servidor"]} {{')
    for marca, conteudo in par['corpo_servidor']:
        if marca is None:
            h.append(conteudo)
        elif marca in ('@op', '@chama'):
            h.append(com_comentario(assinatura(conteudo, 'servidor'), conteudo['comentario']))
        elif marca == '@conjuntos':
            grupo, nomes = None, []
            for c in par['conjuntos']:
                if c['so_cliente']:
                    continue
                if c['grupo'] is not None and nomes:
                    membros('TSQLDataSet', nomes, grupo, h)
                    nomes = []
                if c['grupo'] is not None:
                    grupo = c['grupo']
                nomes.append(sds(c))
            membros('TSQLDataSet', nomes, grupo, h)
            proprios = [c for c in par['conjuntos'] if c['servidor']]
            if proprios:
                h.append("  // The module's own client datasets, on its own providers.")
                for c in proprios:
                    h.append(f'  data::ClientDataSet cds{c["nome"]}{{QStringLiteral("cds{c["nome"]}")}};')
    fecha_classe(par, h, '  void LigaConjuntosProprios();  // the own client datasets onto their providers'
                 if any(c['servidor'] for c in par['conjuntos']) else None)

    if not par['cliente']:
        h += par['rodape']
        return '\n'.join(h) + '\n'
    h.append('')
    h.append(f'class {par["cliente"]} {{')
    for marca, conteudo in par['corpo_cliente']:
        if marca is None:
            h.append(conteudo)
        elif marca == '@chama':
            h.append(com_comentario(assinatura(conteudo, 'servidor'), conteudo['comentario']))
        elif marca == '@conjuntos':
            cds = ['cds' + c['nome'] for c in par['conjuntos'] if c['cliente'] or c['so_cliente']]
            quor = ['sds' + c['nome'] for c in par['conjuntos'] if c['quor']]
            membros('data::ClientDataSet', cds,
                    'bound by name to the server\'s provider "dsp<X>" of the same suffix (in memory without one)', h)
            membros('TSQLDataSetQuor', quor, 'bound to the server\'s "dsp<X>" like the client datasets', h)
        elif marca == '@encaminhadas':
            h.append(f'  // --- the server\'s operations, forwarded (each contract is on {sv}) ---')
            for op in par['ops']:
                h.append(assinatura(op, 'cliente'))
    fecha_classe(par, h, '  void LigaConjuntos(TModuloServidor &Modulo);  // the client datasets onto its providers')
    h += par['rodape']
    return '\n'.join(h) + '\n'


def gera_cpp(par, include, origem):
    return chamadas(par, gera_cpp_par(par, include, origem))


def gera_cpp_par(par, include, origem):
    sv = nome_classe(par['servidor'])
    conj = par['conjuntos']
    c = [f'// Generated by cmake/gera_modulo.py from {origem}: edit that file, not this one.',
         f'#include "{include}"', '']
    if not par['sem_conjuntos']:
        c.append('#include "modules/ParModulo.h"')
    if not par['sem_conjuntos'] or any(usa_contexto(op) for op in par['chamadas']):
        c.append('#include "core/conexao/ContextoUnidade.h"')
    c.append('#include "platform/runtime/DateFormat.h"')
    c += [f'#include {i}' for i in par['inclui'] + par['unidades']]
    c.append('')
    if par['sem_conjuntos']:
        return encaminhadas(par, c)

    # the server
    inits = [f'TModuloServidor(Owner, {par["opcoes_servidor"] or "{}"})']
    for d in conj:
        if d['so_cliente']:
            continue
        nome = f'QStringLiteral("{sds(d)}")'
        comando = ' '.join(d['comando'])
        if comando:
            # one literal per line of the declaration, joined by the blank the lines stood for
            pedacos = [cstr(l + ' ') for l in d['comando'][:-1]] + [cstr(d['comando'][-1])]
            inits.append(f'{sds(d)}(CriaSQLDataSet({nome}, QStringLiteral(' +
                         '\n          '.join([''] + pedacos) + ')))')
        else:
            inits.append(f'{sds(d)}(CriaSQLDataSet({nome}))')
    c.append(f'{sv}::{sv}(QObject *Owner)')
    c.append('    : ' + junta_inits(inits) + ' {')
    for d in conj:
        if d['so_cliente'] or d['sem_provedor']:
            continue
        opcoes = ' | '.join(o for o, s in (('ParModulo::kComando', d['aceita_comando']), ('ParModulo::kChave', d['chave'])) if s) or '0'
        c.append(f'  ParModulo::CriaProvedor(*this, sds{d["nome"]}, {opcoes});')
    for d in conj:
        if d['apos_abrir']:
            c.append(f'  sds{d["nome"]}.AfterOpen = {d["apos_abrir"]};')
        elif d['marca'] is not None:
            extra = f', {lista(d["nao_grava"])}' if d['nao_grava'] else ''
            c.append(f'  sds{d["nome"]}.AfterOpen = ParModulo::Marcacao({lista(d["marca"])}, '
                     f'{"true" if d["se_houver"] else "false"}{extra});')
    c.append('  AoCriar();')
    c.append('}')
    c.append('')
    c.append(f'UAplicacao::TAplicacao &{sv}::ContextoAplicacao() {{ return ContextoDoModulo(*this).Contexto(); }}')
    c.append('')
    proprios = [d for d in conj if d['servidor']]
    if proprios:
        c.append(f'void {sv}::LigaConjuntosProprios() {{')
        for d in proprios:
            c.append(f'  ParModulo::LigaProprio(*this, cds{d["nome"]}, {"true" if d["reconcilia"] else "false"});')
        c.append('}')
        c.append('')

    if not par['cliente']:
        return '\n'.join(c).rstrip('\n') + '\n'
    cl = nome_classe(par['cliente'])

    # the client
    inits = [f'TModuloCliente(Owner{", " + par["opcoes_cliente"] if par["opcoes_cliente"] else ""})']
    inits += [f'cds{d["nome"]}(CriaClientDataSet(QStringLiteral("cds{d["nome"]}")))'
              for d in conj if d['cliente'] or d['so_cliente']]
    inits += [f'sds{d["nome"]}(CriaSQLDataSetQuor(QStringLiteral("sds{d["nome"]}")))' for d in conj if d['quor']]
    c.append(f'{cl}::{cl}(QObject *Owner)')
    c.append('    : ' + junta_inits(inits) + ' {')
    c.append('  AoCriar();')
    c.append('}')
    c.append('')
    c.append(f'UAplicacao::TAplicacao &{cl}::ContextoAplicacao() {{')
    c.append(f'  return ContextoDoModulo({par["acesso"]}).Contexto();')
    c.append('}')
    c.append('')
    c.append(f'void {cl}::LigaConjuntos(TModuloServidor &Modulo) {{')
    for d in conj:
        if d['parametros']:
            c.append(f'  ParModulo::DeclaraParametros(cds{d["nome"]}, {lista(d["parametros"])});')
    for eventos in (True, False):
        ligados = ['&cds' + d['nome'] for d in conj if d['cliente'] and d['eventos'] == eventos]
        if ligados:
            c.append(quebra('  for (data::ClientDataSet *d : {', ligados, '})', 2))
            c.append(f'    ParModulo::LigaCliente(*d, Modulo{"" if eventos else ", /*Eventos=*/false"});')
    quor = ['&sds' + d['nome'] for d in conj if d['quor'] and d['eventos_quor']]
    if quor:
        c.append(quebra('  for (TSQLDataSetQuor *d : {', quor, '})', 2))
        c.append('    UModuloDados::InstalaEventosPadrao(*d);')
    c.append('}')
    return encaminhadas(par, c)


def encaminhadas(par, c):
    """The client's forwarding operations, after the code in c."""
    if not par['cliente']:
        return '\n'.join(c).rstrip('\n') + '\n'
    cl = nome_classe(par['cliente'])
    while c and c[-1] == '':
        c.pop()
    for op in par['ops']:
        if op['manual']:
            continue
        args = []
        for p in op['params']:
            if p['injeta']:
                args.append(p['injeta'])
            elif p['texto_data']:
                args.append(f'runtime::DateTimeToStr({p["nome"]})')
            else:
                args.append(p['nome'])
        inicio = '  ' + ('return ' if op['ret'] != 'void' else '')
        fim = ');'
        if op['texto_ret']:
            inicio += 'runtime::StrToDateTime('
            fim = '));'
        c.append('')
        c.append(assinatura(op, 'cliente', 0, cl) + ' {')
        c.append(quebra(inicio + f'{par["acesso"]}.{op["nome"]}(', args, fim, 2))
        c.append('}')
    return '\n'.join(c) + '\n'


CONTEXTO = re.compile(r'@contexto(?:\((\w+)\))?')


def usa_contexto(op):
    return '(' not in op['alvo'] or CONTEXTO.search(op['alvo']) is not None


def divide_argumentos(texto):
    """Splits an argument list at its top-level commas (brackets only: '->' is no bracket)."""
    return divide_params(texto, '([{', ')]}')


def expressao(op, par):
    """The call of op's unit function: the ALVO with the context and the parameters written in,
    as (what precedes the argument list, the arguments)."""
    where = op['where']
    alvo = op['alvo'] if '(' in op['alvo'] else op['alvo'] + '(@contexto, ...)'
    if not alvo.endswith(')'):
        raise Fail(f'{where}: the unit function\'s call does not end its "=>"')
    nivel, abre = 0, None
    for k in range(len(alvo) - 1, -1, -1):
        nivel += alvo[k] == ')'
        nivel -= alvo[k] == '('
        if nivel == 0:
            abre = k
            break
    if abre is None:
        raise Fail(f'{where}: unbalanced parentheses after "=>"')
    cabeca, args = alvo[:abre], divide_argumentos(alvo[abre + 1:-1])
    if CONTEXTO.search(cabeca):
        raise Fail(f'{where}: @contexto goes among the arguments')
    nomes = {p['nome'] for p in op['params']}
    citados = set()
    for a in args:
        if a != '...':
            citados |= set(re.findall(r'[A-Za-z_][A-Za-z0-9_]*', CONTEXTO.sub(lambda m: m.group(1) or '', a)))
    base = '*this' if op['lado'] == 'servidor' else par['acesso']
    saida = []
    for a in args:
        if a in ('...', '{...}'):
            resto = [p['nome'] for p in op['params'] if p['nome'] not in citados]
            saida += resto if a == '...' else ['{' + ', '.join(resto) + '}']
            continue
        for m in CONTEXTO.finditer(a):
            if op['estatico']:
                raise Fail(f'{where}: a static member has no module context')
            if par['sem_conjuntos']:
                raise Fail(f'{where}: a pair without datasets is no module: it has no context')
            if m.group(1) and m.group(1) not in nomes:
                raise Fail(f'{where}: @contexto({m.group(1)}): no parameter of that name')
        a = CONTEXTO.sub(lambda m: f'ContextoDoModulo({base}' + (f', {m.group(1)})' if m.group(1) else ')'), a)
        if '@' in a:
            raise Fail(f'{where}: unknown mark in {a}')
        saida.append(a)
    return cabeca, saida


def definicao(op, classe, usados=None):
    """The out-of-class head of a member function (no defaults, no static); a parameter outside
    usados (the names the body reads) keeps its name in a comment only."""
    params = []
    for p in op['params']:
        d = declaracao(p, 'definicao')
        if usados is not None and p['nome'] not in usados:
            d = d[:len(d) - len(p['nome'])] + f'/*{p["nome"]}*/'
        params.append(d)
    ret = op['ret']
    inicio = f'{ret}{"" if ret.endswith(("&", "*")) else " "}{classe}::{op["nome"]}('
    return quebra(inicio, params, ')' + (' const' if op['const'] else '') + ' {', 0)


def chamadas(par, texto):
    """The bodies of the operations that hand their work to a subject's unit, after texto."""
    if not par['chamadas']:
        return texto
    c = [texto.rstrip('\n'), '',
         '// --- the operations whose work is a subject unit\'s: each calls the unit with this module\'s context',
         '// (ContextoDoModulo) and the module state it reads or writes']
    unidade = None
    for op in par['chamadas']:
        classe = nome_classe(par['servidor'] if op['lado'] == 'servidor' else par['cliente'])
        cabeca, args = expressao(op, par)
        if op['unidade'] != unidade and op['unidade']:
            unidade = op['unidade']
            c += ['', f'// {unidade.strip(chr(34))}']
        c.append('')
        usados = set(re.findall(r'[A-Za-z_][A-Za-z0-9_]*', cabeca + ' ' + ' '.join(args)))
        c.append(definicao(op, classe, usados))
        inicio = '  ' + ('return ' if op['ret'] != 'void' else '') + cabeca + '('
        c.append(quebra(inicio, args, ');', 2))
        c.append('}')
    return '\n'.join(c) + '\n'


def junta_inits(inits):
    return ',\n      '.join(inits)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    origem, saida, include = sys.argv[1:]
    try:
        par = parse(origem)
        check(par)
    except Fail as e:
        print(f'gera_modulo: {e}', file=sys.stderr)
        return 1
    stem = os.path.splitext(os.path.basename(origem))[0]
    os.makedirs(saida, exist_ok=True)
    rel = os.path.relpath(origem, os.path.join(os.path.dirname(__file__), '..'))
    for nome, texto in ((f'{stem}.h', gera_h(par, rel)), (f'{stem}_par.cpp', gera_cpp(par, include, rel))):
        caminho = os.path.join(saida, nome)
        antigo = open(caminho, encoding='utf-8').read() if os.path.exists(caminho) else None
        if antigo != texto:  # an unchanged file keeps its time: nothing rebuilds for nothing
            with open(caminho, 'w', encoding='utf-8') as f:
                f.write(texto)
    return 0


if __name__ == '__main__':
    sys.exit(main())
