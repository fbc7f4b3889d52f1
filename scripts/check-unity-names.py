#!/usr/bin/env python3
"""Fails when two source files of one unity unit have a name of their own in common.

The unity build compiles all sources of a target as one unit, so what a file keeps to itself (an
anonymous namespace, `static`, a `const` variable, a class or an unscoped enum defined in the .cpp,
a macro it leaves defined) meets the other files' names: the same name twice stops the build with
a redefinition, or turns two helpers into overloads and silently calls the wrong one. This check
runs before the unit is compiled and names each clash with the files and lines that define it.

    check-unity-names.py [--target NAME] [--stamp FILE] [--root DIR] UNIT ...

UNIT is a unit's source as CMake writes it (its lines '#include "file.cpp"') or a folder of them (a
target's Unity folder); --target names the target in the report; --root shortens the file names in the report; --stamp is written when no
clash is found.
"""

import argparse
import bisect
import glob
import os
import re
import sys

TOKEN = re.compile(
    r"""
    (?P<pp>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<space>[ \t\r\f\v]+|\n)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^(\s]{0,16})\(.*?\)(?P=delim)")
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<number>\.?\d(?:[eEpP][+-]|[\w.'])*)
  | (?P<id>[A-Za-z_]\w*)
  | (?P<scope>::)
  | (?P<punct>.)
    """,
    re.S | re.M | re.X,
)
DEFINE = re.compile(r"#\s*define\s+([A-Za-z_]\w*)")
UNDEF = re.compile(r"#\s*undef\s+([A-Za-z_]\w*)")
UNIT_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)

KEYWORDS = set(
    """alignas alignof asm auto bool break case catch char char8_t char16_t char32_t class concept
    const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype
    default delete do double dynamic_cast else enum explicit export extern false float for friend
    goto if inline int long mutable namespace new noexcept nullptr operator private protected public
    register reinterpret_cast requires return short signed sizeof static static_assert static_cast
    struct switch template this thread_local throw true try typedef typeid typename union unsigned
    using virtual void volatile wchar_t while""".split()
)
CLASS_KEYS = {"class", "struct", "union"}
# Specifiers that may come before a declaration's type.
SPECIFIERS = {"static", "inline", "constexpr", "consteval", "constinit", "const", "volatile",
              "thread_local", "extern", "typename", "unsigned", "signed"}
# Overloads that generic code finds through the argument's type: each file's takes a type of its own.
OVERLOADS = {"PrintTo", "qHash", "swap"}
# Keywords followed by a parenthesised operand that is not a declarator.
PAREN_KEYWORDS = {"decltype", "alignas", "__attribute__", "noexcept", "throw", "__declspec"}


class Group:
    """A bracketed part of a declaration: its opening bracket and its tokens."""

    def __init__(self, opening, tokens, line):
        self.opening, self.tokens, self.line = opening, tokens, line

    text = property(lambda self: self.opening)


class Token:
    def __init__(self, text, line):
        self.text, self.line = text, line


def is_id(item):
    return isinstance(item, Token) and re.match(r"[A-Za-z_]", item.text) is not None


def tokens_of(text):
    """The file's tokens (strings become an empty string, preprocessor lines are left out) and
    its macros left defined at its end, as {name: line}."""
    newlines = [i for i, c in enumerate(text) if c == "\n"]

    def line_at(offset):
        return bisect.bisect_right(newlines, offset - 1) + 1

    tokens, macros = [], {}
    for match in TOKEN.finditer(text):
        kind = match.lastgroup
        if kind in ("space", "comment"):
            continue
        if kind == "pp":
            directive = match.group().replace("\\\n", " ").strip()
            define, undef = DEFINE.match(directive), UNDEF.match(directive)
            if define:
                macros.setdefault(define.group(1), line_at(match.start()))
            elif undef:
                macros.pop(undef.group(1), None)
            continue
        value = '""' if kind in ("raw", "string", "char") else match.group()
        tokens.append(Token(value, line_at(match.start())))
    return tokens, macros


class Parser:
    """Walks the namespace scopes of one file and collects the names it defines for itself."""

    CLOSING = {"(": ")", "[": "]", "{": "}"}

    def __init__(self, tokens):
        self.tokens, self.pos = tokens, 0
        self.names = {}  # qualified name -> line

    def add(self, path, name, line):
        if name and name not in KEYWORDS and name not in OVERLOADS:
            self.names.setdefault("::".join(path + [name]), line)

    def group(self):
        """The bracketed group at pos, which it passes."""
        opening = self.tokens[self.pos]
        self.pos += 1
        items = []
        while self.pos < len(self.tokens):
            if self.tokens[self.pos].text == self.CLOSING[opening.text]:
                self.pos += 1
                break
            items.append(self.item())
        return Group(opening.text, items, opening.line)

    def item(self):
        """The token or bracketed group at pos, which it passes."""
        token = self.tokens[self.pos]
        if token.text in self.CLOSING:
            return self.group()
        self.pos += 1
        return token

    def scope(self, path, local):
        """Declarations up to the closing brace of a namespace (or the end of the file)."""
        while self.pos < len(self.tokens):
            if self.tokens[self.pos].text == "}":
                self.pos += 1
                return
            self.declaration(path, local)

    def declaration(self, path, local):
        items = []
        while self.pos < len(self.tokens):
            token = self.tokens[self.pos]
            if token.text == ";":
                self.pos += 1
                break
            if token.text == "}":
                break
            if token.text == "{":
                head = [item.text for item in items if not isinstance(item, Group)]
                if head[:1] == ["namespace"] and "=" not in head:
                    self.pos += 1
                    inner = [name for name in head[1:] if name not in ("::", "inline")]
                    self.scope(path + inner, local or not inner)
                    return
                if head == ["extern", '""']:
                    self.pos += 1
                    self.scope(path, local)
                    return
                if is_function_head(items):
                    self.group()
                    break
            items.append(self.item())
        self.collect(items, path, local)

    def collect(self, items, path, local):
        items = strip_prefixes(items)
        if not items:
            return
        first = items[0].text
        if first in ("using", "namespace"):
            if len(items) > 2 and is_id(items[1]) and items[2].text == "=":
                if local:
                    self.add(path, items[1].text, items[1].line)
            return
        if first in ("static_assert", "template", "friend", "asm") or (first == "extern" and len(items) > 1
                                                                      and items[1].text == "template"):
            return
        if first == "typedef":
            name = declarator_name(items[1:], typedef=True)
            if local and name:
                self.add(path, name.text, name.line)
            return
        specifiers = []
        while items and items[0].text in SPECIFIERS:
            specifiers.append(items.pop(0).text)
        if not items:
            return
        static = "static" in specifiers
        internal = static or local or (("const" in specifiers or "constexpr" in specifiers)
                                       and "extern" not in specifiers and "inline" not in specifiers)
        if items[0].text == "enum" or items[0].text in CLASS_KEYS:
            rest = self.type_definition(items, path)
            if rest is None:
                return
            items = rest
        name = declarator_name(items)
        if name and internal:
            self.add(path, name.text, name.line)

    def type_definition(self, items, path):
        """Collects a class or enum defined here (and the enumerators of an unscoped enum); returns
        the declarators after its body, or the items unchanged when it only names the type."""
        key = items[0].text
        index = 1
        scoped = False
        if key == "enum" and index < len(items) and items[index].text in CLASS_KEYS:
            scoped, index = True, index + 1
        while index < len(items) and (items[index].text in PAREN_KEYWORDS or
                                      (isinstance(items[index], Group) and items[index].opening == "[")):
            index += 2 if items[index].text in PAREN_KEYWORDS else 1
        name = None
        if index < len(items) and is_id(items[index]):
            name = items[index]
            index += 1
        body, after = None, index
        if after < len(items) and items[after].text == "final":
            after += 1
        if after < len(items) and items[after].text == ":":
            after = next((i for i in range(after, len(items)) if isinstance(items[i], Group)), len(items))
        if after < len(items) and isinstance(items[after], Group) and items[after].opening == "{":
            body = after
        defines = body is not None
        if not defines:
            if name is None or index >= len(items):
                return None
            return items[index:]
        if name is not None:
            self.add(path, name.text, name.line)
        if key == "enum" and not scoped:
            for enumerator in enumerators(items[body]):
                self.add(path, enumerator.text, enumerator.line)
        rest = items[body + 1:]
        return [Token("int", items[body].line)] + rest if rest else None


def enumerators(body):
    parts, current = [], []
    for item in body.tokens:
        if item.text == ",":
            parts.append(current)
            current = []
        else:
            current.append(item)
    parts.append(current)
    return [part[0] for part in parts if part and is_id(part[0])]


def strip_prefixes(items):
    """The declaration without leading macro calls, attributes and template headers."""
    items = list(items)
    while items:
        head = items[0]
        if head.text in ("alignas", "__attribute__", "__declspec") and len(items) > 1 and isinstance(items[1], Group):
            del items[:2]
        elif isinstance(head, Group) and head.opening == "[":
            del items[0]
        elif head.text == "template" and len(items) > 1 and items[1].text == "<":
            depth, index = 0, 1
            while index < len(items):
                depth += {"<": 1, ">": -1}.get(items[index].text, 0)
                index += 1
                if depth == 0:
                    break
            del items[:index]
        elif (is_id(head) and head.text not in KEYWORDS and len(items) > 1 and isinstance(items[1], Group)
              and items[1].opening == "("):
            # A macro call such as Q_DECLARE_METATYPE(T): no declaration begins with a name and '('.
            del items[:2]
        else:
            break
    return items


def skip_angles(items, index):
    """The index after the template arguments that start at items[index] ('<')."""
    depth = 0
    while index < len(items):
        depth += {"<": 1, ">": -1}.get(items[index].text, 0)
        index += 1
        if depth == 0:
            break
    return index


def declarator_name(items, typedef=False):
    """The name a variable, function or typedef declaration introduces; None for a qualified name
    (a member defined out of its class), an operator or a declaration it cannot read."""
    index, previous = 0, []
    while index < len(items):
        item = items[index]
        if item.text == "<" and previous and (is_id(previous[-1]) or previous[-1].text == "::"):
            index = skip_angles(items, index)
            continue
        if item.text in PAREN_KEYWORDS and index + 1 < len(items) and isinstance(items[index + 1], Group):
            index += 2
            continue
        if item.text == "operator":
            return None
        if isinstance(item, Group) and item.opening == "(" and item.tokens and item.tokens[0].text in ("*", "&"):
            inner = [token for token in item.tokens if isinstance(token, Token) and token.text not in ("*", "&", "const")]
            if inner and is_id(inner[0]) and not (previous and previous[-1].text == "::"):
                return inner[0]
            return None
        if isinstance(item, Group) or item.text in ("=", ";", ":", ","):
            break
        previous.append(item)
        index += 1
    if typedef and index >= len(items) and previous and is_id(previous[-1]):
        return previous[-1]
    if not previous or not is_id(previous[-1]) or previous[-1].text in KEYWORDS:
        return None
    if len(previous) > 1 and previous[-2].text == "::":
        return None
    if len(previous) == 1 and not typedef:
        return None  # a name alone is no declaration (a macro without arguments)
    return previous[-1]


def is_function_head(items):
    """Whether a '{' after these items opens a function body rather than a class body or an
    initialiser."""
    stripped = strip_prefixes(items)
    if not stripped:
        # A macro that begins a definition, such as TEST(Suite, Name) { ... }.
        return bool(items) and isinstance(items[-1], Group) and items[-1].opening == "("
    items = stripped
    texts = [item.text for item in items]
    if texts[0] in ("enum", "class", "struct", "union", "typedef", "using"):
        return False
    params = None
    for index, item in enumerate(items):
        if item.text == "=":
            return False
        if isinstance(item, Group) and item.opening == "(" and index > 0 and items[index - 1].text not in PAREN_KEYWORDS:
            params = index
            break
    if params is None:
        return False
    # A constructor's initialiser list: "name{...}" initialises a member, the body follows ')' or '}'.
    if ":" in texts[params + 1:] and items and (is_id(items[-1]) or items[-1].text == ">"):
        return False
    return True


def file_names(path):
    """(names, macros) a source file defines for itself, each as {name: line}, and its tokens."""
    with open(path, encoding="utf-8", errors="replace") as stream:
        text = stream.read()
    tokens, macros = tokens_of(text)
    parser = Parser(tokens)
    while parser.pos < len(tokens):
        if tokens[parser.pos].text == "}":
            parser.pos += 1  # unbalanced by a preprocessor branch: go on with the next declaration
            continue
        parser.declaration([], False)
    return parser.names, macros, {token.text for token in tokens}


def check_unit(sources, shown):
    """The report lines of one unit (its source files in order)."""
    defined, macros, lines = {}, {}, []
    seen_tokens = []
    for source in sources:
        names, own_macros, used = file_names(source)
        for name, line in names.items():
            defined.setdefault(name, []).append((source, line))
        for name, line in own_macros.items():
            macros.setdefault(name, []).append((source, line))
        seen_tokens.append((source, used))
    for name in sorted(defined):
        if len(defined[name]) > 1:
            places = ", ".join(f"{shown(source)}:{line}" for source, line in defined[name])
            lines.append(f"  {name}: {places}")
    for name in sorted(macros):
        places = macros[name]
        if len(places) > 1:
            lines.append(f"  macro {name}: " + ", ".join(f"{shown(source)}:{line}" for source, line in places))
            continue
        source, line = places[0]
        later = [other for other, used in seen_tokens[sources.index(source) + 1:] if name in used]
        if later:
            lines.append(f"  macro {name} of {shown(source)}:{line} is still defined in "
                         + ", ".join(shown(other) for other in later))
    return lines


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("units", nargs="*")
    parser.add_argument("--stamp")
    parser.add_argument("--root")
    parser.add_argument("--target")
    args = parser.parse_args(argv)

    def shown(path):
        return os.path.relpath(path, args.root) if args.root else path

    units = []
    for unit in args.units:
        units += sorted(glob.glob(os.path.join(unit, "unity_*_cxx.cxx"))) if os.path.isdir(unit) else [unit]
    failed = False
    for unit in units:
        with open(unit, encoding="utf-8") as stream:
            base = os.path.dirname(unit)
            sources = [os.path.normpath(os.path.join(base, name)) for name in UNIT_INCLUDE.findall(stream.read())]
        # A unit left from an earlier configuration may name a file that has gone since.
        sources = [source for source in sources if os.path.exists(source)]
        lines = check_unit(sources, shown)
        if lines:
            failed = True
            where = f"{args.target} ({shown(unit)})" if args.target else shown(unit)
            print(f"{where}: more than one file of this unity unit defines these names of a file's own; "
                  "rename them apart, or share one in a header:", file=sys.stderr)
            for line in lines:
                print(line, file=sys.stderr)
    if failed:
        return 1
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8"):
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
