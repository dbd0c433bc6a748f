"""Differential tests of the JavaScript front end against reference tools.

acorn decides acceptance and gives node ranges and literal values,
eslint-scope gives the unresolved references of the root scope and the
declaration that every other reference resolves to; tests/node/reference.mjs
runs both and converts their UTF-16 offsets to UTF-8 byte offsets. Our side is the
javascript_dump tool built with the C++ tests. Both print one JSON line per
file. The corpus is the real-world modules of the npm packages in tests/node.
"""

import collections
import json
import os
import pathlib
import random
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
NODE_DIR = ROOT / "tests" / "node"
CORPUS_PACKAGES = ["acorn", "eslint-scope", "lodash-es", "preact", "rxjs", "three"]

# Hand-written cases: everyday code, rare forms and early errors.
CASES = [
    'a + b * c',
    'x = y = z',
    'a ? b : c ? d : e',
    'f(a, ...b, c)',
    'new Foo',
    'new Foo.Bar(1)(2)',
    'new new X()()',
    'a?.b?.[c]?.(d)',
    'a ?? b',
    '(a ?? b) || c',
    'a ?? b || c',
    'a || b ?? c',
    'a && b ?? c',
    'a ?? (b && c)',
    'a **= 2',
    '(-a) ** 2',
    '-a ** 2',
    'a ** -b',
    '2 ** 3 ** 2',
    'typeof a ** 2',
    'await a ** 2',
    '(await a) ** 2',
    'x &&= 1; y ||= 2; z ??= 3',
    '({a} &&= 1)',
    '[a] ||= 1',
    'a.b ??= c',
    'let {a, b: [c = 1, ...d], ...e} = f',
    'const [x, , y] = z',
    'var {a = 1} = b',
    'let {a = 1}',
    'const a;',
    'let [a];',
    '({a = 1})',
    '({a = 1} = b)',
    '[{a = 1}] = c',
    '({a: {b = 1}} = c)',
    'f({a = 1})',
    '({a = 1}) => a',
    'async ({a = 1}) => a',
    '({__proto__: 1, __proto__: 2})',
    '({__proto__: a, __proto__: b} = c)',
    "({__proto__: 1, ['__proto__']: 2})",
    '({__proto__: 1, __proto__})',
    "({'__proto__': 1, __proto__: 2})",
    '[...a, b] = c',
    '[...a,] = c',
    '[...a, ...b]',
    '[...a,]',
    '({...a,} = b)',
    '({...a.b} = c)',
    '({...[a]} = c)',
    'let {...[a]} = c',
    '[...[a, b]] = c',
    'let [...[a]] = b',
    '(a, b) => a + b',
    '(a, b,) => 1',
    '(a, b,)',
    '(...a) => a',
    '(...a, b) => a',
    '(...a,) => a',
    '()',
    '() => {}',
    '(a) \n => a',
    'a \n => a',
    'async a => a',
    'async (a) => a',
    'async\n(a) => a',
    'async\na => a',
    'async (a, ...b) => 1',
    'async(...a, b)',
    '((a)) => 1',
    '([(a)]) => 1',
    '[(a)] = 1',
    '[({a})] = 1',
    '({a}) = 1',
    '(a) = 1',
    '((a)) = 1',
    '(a.b) = 1',
    '(a?.b) = 1',
    'a?.b = 1',
    'a?.b++',
    '++a?.b',
    'for (a?.b of c);',
    '(a = await b) => 1',
    'async (a = await b) => 1',
    'async function f(a = await b) {}',
    'function* g(a = yield) {}',
    'function* g() { (a = yield) => 1 }',
    'function* g() { yield\n* 2 }',
    'function* g() { yield* a; yield; yield a, b }',
    'async function f() { await x; for await (const a of b); }',
    'function f() { await x }',
    'function f() { for await (a of b); }',
    'for await (a of b);',
    'await x;',
    'const await = 1',
    'let yield = 1',
    'function yield() {}',
    'class A { constructor() { super() } }',
    'class A extends B { constructor() { super() } }',
    'class A extends B { m() { super() } }',
    'class A extends B { constructor() { () => super() } }',
    'function f() { super.x }',
    '({ m() { super.x } })',
    '({ m: function() { super.x } })',
    'class A { static { super.x } }',
    'class A { x = super.y }',
    'new.target',
    'function f() { new.target }',
    '() => new.target',
    'function f() { () => new.target }',
    'class A { x = new.target }',
    'import.meta.url',
    'import(x)',
    'import(x, y)',
    'import(x, y,)',
    'new import(x)',
    'import()',
    'class A { #x; m() { return this.#x } }',
    'class A { m() { this.#y } }',
    'this.#x',
    'class A { #x; #x }',
    'class A { get #x() {} set #x(v) {} }',
    'class A { get #x() {} static set #x(v) {} }',
    'class A { #constructor }',
    'class A { #x; m() { return #x in this } }',
    'class A { #x; m() { return #x } }',
    'class A { #x; m() { delete this.#x } }',
    'class A { #x; m() { return 1 + #x in this } }',
    'class A { #x; static m(o) { return o?.#x } }',
    'class A { m() { class B { #x } this.#x } }',
    'class A { #x; m() { class B { n() { this.#x } } } }',
    'class A { constructor() {} constructor() {} }',
    'class A { get constructor() {} }',
    'class A { *constructor() {} }',
    'class A { async constructor() {} }',
    'class A { static prototype() {} }',
    'class A { static prototype = 1 }',
    'class A { constructor = 1 }',
    "class A { 'constructor'() {} }",
    'class A { static constructor() {} }',
    "class A { ['constructor']() {} }",
    "class A { static async *m() {} get a() {} set a(v) {} static x = 1; y; 'z' = 2; [k] = 3; 4 = 5 }",
    'class A { get a(x) {} }',
    'class A { set a() {} }',
    'class A { set a(...v) {} }',
    'class A { static; get; set; async; }',
    'class A { static\n m() {} }',
    'class A { get\n m() {} }',
    'class A { async\n m() {} }',
    'class A { x = arguments }',
    'class A { static { arguments } }',
    'class A { x = () => arguments }',
    'class A { x = function() { arguments } }',
    'class A { static { await } }',
    'class A { static { return } }',
    'class A { static { var x; let y } }',
    'class A { a = 1 b = 2 }',
    'delete x',
    'delete (x)',
    'delete x.y',
    'delete ((x))',
    'with (a) {}',
    '010',
    '08',
    "'\\01'",
    "'\\8'",
    '`\\01`',
    'tag`\\01`',
    '`\\u{110000}`',
    "'\\u{110000}'",
    '0_1',
    '1__0',
    '1_',
    '1_000.5_5e1_0',
    '0x_1',
    '0b12',
    '0o8',
    '1n',
    '1.5n',
    '01n',
    '0x1Fn',
    '1e5n',
    '.5',
    '5.',
    '5..toString()',
    '3in x',
    '0.0_1',
    '1._5',
    '1e_5',
    'eval = 1',
    'arguments = 1',
    '++eval',
    'function f(eval) {}',
    'function arguments() {}',
    'let eval',
    'try {} catch (eval) {}',
    '({eval} = x)',
    '[arguments] = x',
    'eval++',
    'var eval',
    'function f(a, a) {}',
    '(a, a) => 1',
    'function f(a, [a]) {}',
    'function f(a) { let a }',
    'function f(a) { var a }',
    'function f() { let a; var a }',
    'function f() { var a; let a }',
    '{ let a; { var a } }',
    'let a; let a',
    'let a; var a',
    'var a; var a',
    'function a() {} function a() {}',
    'function f() { function a() {} function a() {} }',
    '{ function a() {} function a() {} }',
    'function f() { var a; function a() {} }',
    'var a; function a() {}',
    'let a; function a() {}',
    '{ function a() {} var a }',
    'try {} catch (e) { let e }',
    'try {} catch (e) { var e }',
    'try {} catch ([e]) { var e }',
    'try {} catch (e) { for (var e of x); }',
    'for (let i;;) { var i }',
    'for (let i of x) { let i }',
    'switch (x) { case 1: let a; case 2: let a }',
    'class C {} class C {}',
    "import a from 'm'; let a",
    "import {a, b as a} from 'm'",
    'label: label: x',
    'a: { b: { a: x } }',
    'a: { break a }',
    'a: while (1) { continue a }',
    'a: { continue a }',
    'a: b: while(1) { continue a }',
    'break',
    'continue',
    'while (1) { break }',
    'switch (x) { case 1: break }',
    'switch (x) { case 1: continue }',
    'while (1) { function f() { break } }',
    'x: while(1) { (() => { break x })() }',
    'return',
    'function f() { return }',
    'if (a) function f() {}',
    'if (a) let x = 1',
    'if (a) class A {}',
    'while (1) function f() {}',
    'label: function f() {}',
    'if (a) {} else function f() {}',
    'do x; while (y) z',
    'do x\nwhile (y)',
    'for (;;) let\nx = 1',
    'export default 1; export default 2',
    'export { a }',
    'let a; export { a }',
    'let a; export { a as b, a as b }',
    "export { a as 'b' } from 'm'",
    "export { 'a' } from 'm'",
    "export { 'a' }",
    "export * as ns from 'm'",
    "export * as 'x y' from 'm'",
    "export * from 'm'; export * from 'n'",
    'let a; export { a as default }; export default 1',
    'export let a = 1, {b, c: [d]} = e',
    'export function f() {} export class C {}',
    'export default function () {}',
    'export default class {}',
    'export default async function () {}',
    'export default async () => 1',
    'export async function f() {}',
    'export { if }',
    "export { if } from 'm'",
    "export { a as if } from 'm'",
    'export var a; export { a }',
    'function f() { export var a }',
    "{ import a from 'm' }",
    "import a, * as b from 'm'",
    "import a, { b, c as d } from 'm'",
    "import { 'a b' as c } from 'm'",
    "import { 'a b' } from 'm'",
    "import { default as d } from 'm'",
    "import { default } from 'm'",
    "import json from './a.json' with { type: 'json' }",
    "import a from 'm' with { type: 'json', type: 'css' }",
    "export * from 'm' with { type: 'json' }",
    "import 'm'",
    "import * as ns from 'm'",
    "import { a as eval } from 'm'",
    "export { x as '\\uD800' } from 'm'",
    '`a${b}c`',
    '`${a}${b}`',
    '`a${`b${c}`}`',
    'tag`a${b}`',
    'a?.b`c`',
    'a?.`b`',
    '`\\unicode`',
    'tag`\\unicode`',
    '`a\r\nb`',
    '/a/g',
    '/a/gg',
    '/a/x',
    '/a/uv',
    '/[/]/',
    '/a\\/b/',
    '/(?<n>a)\\k<n>/',
    '/(?<n>a)(?<n>b)/',
    '/(?<n>a)|(?<n>b)/',
    '/\\k<n>/',
    '/\\k<n>/u',
    '/(?<n>a)\\k<m>/',
    '/a{2,1}/',
    '/a{1,2}/',
    '/{/',
    '/{/u',
    '/}/u',
    '/]/u',
    '/]/',
    '/a**/',
    '/*a/',
    '/+/',
    '/(?:a)/',
    '/(?=a)*/',
    '/(?=a)*/u',
    '/\\1(a)/',
    '/\\2(a)/',
    '/\\2(a)/u',
    '/[b-a]/',
    '/[a-b]/',
    '/[\\d-a]/',
    '/[\\d-a]/u',
    '/\\p{L}/u',
    '/\\p{Letter}/u',
    '/\\p{Foo}/u',
    '/\\p{Script=Greek}/u',
    '/\\p{sc=Grek}/u',
    '/\\p{Script=Foo}/u',
    '/\\p{L}/',
    '/\\p{RGI_Emoji}/v',
    '/\\p{RGI_Emoji}/u',
    '/[\\p{RGI_Emoji}--\\q{x}]/v',
    '/[^\\p{RGI_Emoji}]/v',
    '/[a&&b]/v',
    '/[a--b]/v',
    '/[a&&b--c]/v',
    '/[[a]&&[b]]/v',
    '/[(]/v',
    '/[a-z]/v',
    '/\\q{a}/v',
    '/[\\q{abc|d}]/v',
    '/[^\\q{abc}]/v',
    '/(?i:a)/',
    '/(?i-m:a)/',
    '/(?-:a)/',
    '/(?ii:a)/',
    '/(?x:a)/',
    '/\\c/',
    '/\\c/u',
    '/\\cA/',
    '/[\\c_]/',
    '/\\u{1F600}/u',
    '/\\u{110000}/u',
    '/\\uD83D\\uDE00/u',
    '/\\x4/',
    '/\\x4/u',
    '/\\a/u',
    '/\\-/u',
    '/[\\-]/u',
    '/(?<a>x)\\k/',
    '/\\k/',
    '/(?<𝒜>x)/',
    '/(?<\\u{1d49c}>x)/',
    '/(/',
    '/)/',
    '/[/',
    '/a|/',
    '/^*/',
    '/\\b*/',
    '/(?<=a)*/',
    '/(?!a)+/',
    '/\\0/',
    '/\\00/',
    '/\\00/u',
    '/[\\00]/',
    '/\\8/',
    '/\\8/u',
    '/a{,5}/',
    '/a{,5}/u',
    '/x{99999999999}/',
    'a\n++b',
    'a\n++\nb',
    'a\n(b)',
    'return\nx',
    'throw\nx',
    'let x = 1\nlet y = 2',
    'x\n=>1',
    'a = b\n/c/g',
    'if (a) x\nelse y',
    'var a = 1 var b = 2',
    "({ get a() {}, set a(v) {}, async b() {}, *c() {}, async *d() {}, get() {}, set() {}, async() {}, await: 1, [x]: 1, 1: 2, 'x': 3, 1n: 4 })",
    '({ get a(b) {} })',
    '({ set a() {} })',
    '({ async get a() {} })',
    '({ a b })',
    '({ if })',
    '({ if: 1 })',
    '({ await })',
    '({ #x: 1 })',
    '({ a, })',
    '({ ,a })',
    'x = { a, b } = c',
    '[a, b] = [b, a]',
    '[a.b, c[d]] = e',
    '[a()] = b',
    '({ a: b.c } = d)',
    '({ a: b() } = d)',
    'a() = 1',
    'a() += 1',
    'new a() = 1',
    '1 = 2',
    'this = 1',
    'a + b = c',
    'a = b += c',
    'for (let i = 0, j; i < 1; i++);',
    'for (const x in y);',
    'for (var x = 1 in y);',
    'for (let x = 1 of y);',
    'for (x of y, z);',
    'for (x in y, z);',
    'for (let [a, b] of c);',
    'for ([a, b] of c);',
    'for ({a} of b);',
    'for (a.b of c);',
    'for (a() of b);',
    'for (async of x);',
    'for await (async of x);',
    'for ((async) of x);',
    'for (let of x);',
    'for (let in x);',
    'for (let.x;;);',
    'for (const x of y) { const x = 1 }',
    'for (var i, j of x);',
    'for (x => x in y;;);',
    'label: { label2: for (;;) break label }',
    'switch (a) { default: default: }',
    'switch (a) { case 1: function f() {} case 2: function f() {} }',
    'try {} finally {}',
    'try {}',
    'try {} catch {}',
    'try {} catch (e) {} finally {}',
    'debugger',
    'if (a) ; else ;',
    '\\u0061wait: 1',
    'var \\u{61} = 1',
    'var \\u0069f = 1',
    '\\u0069f (a) {}',
    'l\\u0065t x = 1',
    'var a\\u200c = 1',
    'var 𝒜 = 1',
    'var \\u{1d49c} = 1',
    'var a\\u{2F800} = 1',
    "x = '\\u2028'",
    "x = 'a\u2028b'",
    '#!/usr/bin/env node\nx',
    'x\n#!/y',
    '<!-- x',
    'x --> y',
    '/* \n */ --> x',
    'async function f() { let await }',
    'async function* g() { yield* await x }',
    'function* g() { function* h(yield) {} }',
    'async () => await x',
    '() => await x',
    'async () => { function f() { await x } }',
    'var async = 1; async\nfunction f() {}',
    'async function\nf() {}',
    '(async function await() {})',
    '(function* yield() {})',
    '({ async *[Symbol.iterator]() {} })',
    'a => a => a',
    'a => { return a }',
    'a => ({})',
    '() => {} + 1',
    '() => {}\n+ 1',
    'x = () => {} ? 1 : 2',
    '(() => {})()',
    '() => {}()',
    'async () => {}()',
    'f(() => {}, a => b)',
    'a ? b : c = d',
    'a ? b = c : d',
    '(a, b) = 1',
    '(a = 1) = 2',
    'a = (b, c)',
    'x = a ? (b, c) : d',
    'new.target = 1',
    'import.meta = 1',
    'function f() { new.target = 1 }',
    'super = 1',
    'let x = y\n[0]',
    'let\nx',
    'yield',
    'function* g() { yield\n}',
    'function* g() { var x = yield in y }',
    'function* g() { yield => 1 }',
    'function* g() { (yield) }',
    'function* g() { x = yield / 2 /g }',
    'class A extends (B, C) {}',
    'class A extends B() {}',
    'class A extends async () => {} {}',
    'class A extends B.C {}',
    'class A extends new B {}',
    '(class extends A {})',
    '(class A extends A {})',
    "'use strict'; with (a) {}",
    "function f(a = 1) { 'use strict' }",
    "function f({a}) { 'use strict' }",
    "function f(a) { 'use strict' }",
    "(a = 1) => { 'use strict' }",
    'function f(...a) { "use strict" }',
    "function f(a = 1) { 'use\\x20strict' }",
    "({ m(a = 1) { 'use strict' } })",
    'a\xa0+\ufeffb',
    'x = 1\u2028y = 2',
    'function f(a = b) { var b }',
    'function f(a = b, b) {}',
    'function f(a = a) {}',
    'function f(a = arguments) {}',
    '(a = b) => { let b }',
    'function f(a = c) { function c() {} }',
    'let x; { let y = x + z; }',
    'function f() { return g } function g() {}',
    'x; var x',
    '{ function h() {} } h()',
    '{ let q } q',
    'try {} catch (e) {} e',
    'try {} catch ({message}) { message }',
    'for (let i = 0; i < n; i++) {} i',
    'for (const k in o) k; k',
    'switch (a) { case 1: let z = 1; } z',
    'class K { static m() { return K } } K',
    'const C = class D { m() { return D } }; D',
    'const fe = function self() { return self }; self',
    'label: x; label',
    'o.p; o[q]; ({r: s}); ({[t]: u})',
    'typeof undef',
    'export { und }',
    'let v; export { v as w }',
    "import { im } from 'm'; im",
    'arguments',
    'function f() { arguments }',
    '() => arguments',
    'function f() { return () => arguments }',
    'new.target; import.meta',
    'x = 1; y += 2; z++; [w] = []; ({ v } = {})',
    'a.b = c; d[e] = f',
    'class A { [k] = v; static { s } #p = q; m(n = o) { p } }',
    'class A extends B {} B',
    '(class extends X {})',
    'async function af() { await aw }',
    'function* gf() { yield gy }',
    'with_ = 1',
    '`${tpl}`',
    'tag`${tv}`',
    'a?.[b]?.(c)',
    'new N(n1)',
    'x => x + y',
    '({ a, b } = c)',
    'const { p1 = dflt } = src',
    'let [q1 = qd, ...qr] = qs',
    'f(...sp)',
    'o = { ...os }',
    'for (async x => x in y;;);',
    'for ((x => x in y);;);',
    '({ get get() {}, set set(v) {}, async async() {}, static() {}, await() {} })',
    'class A { static async *[x]() {} static get y() {} static set y(v) {} }',
    'class A { static #x; static m() { return A.#x } }',
    'class A { #x; m() { #x in #x in this } }',
    'class A { #m() {} get #m() {} }',
    'class A { static #m() {} #m() {} }',
    'class A { #a; #b; m() { return this.#a + this?.#b } }',
    'if (x) /re/.test(y)',
    'a = b / c / d',
    'x = y\n/re/g.test(z)',
    '{}\n/foo/',
    '`${ {a: 1}.a }`',
    "`${ '`' }`",
    'function* g() { yield /re/ }',
    'function* g() { yield\n/re/ }',
    'a.\\u0069f',
    '({ \\u0061sync x() {} })',
    'new a.b.c()',
    'new (a())()',
    'new a()()',
    '({ get a() { return super.x } })',
    'super?.()',
    'class A extends B { m() { super?.x } }',
    'a ? async () => 1 : b',
    '(a, b = a) => b',
    'a: ; a: ;',
    'for (let [x] = [1]; ;) {}',
    "'\\u{0}'",
    'var a\\u200d',
    '\\uFEFF#!x',
    '\ufeffx',
    'x\xa0=\u30001',
    'a = async function* () { yield await 1 }',
    'a = async () => { for await (x of y); }',
    'o = { async *[Symbol.asyncIterator]() {} }',
    'class A { static async method() { await this } }',
    'async function f() { (await x)() }',
    'async function f() { await\nx }',
    'function f() { return\n}',
    'var { a, ...rest } = obj',
    '[a, ...[b, c]] = d',
    'f(...a, ...b)',
    'new F(...a)',
    'a = [,, 1,,]',
    'a = [...[...b]]',
    'x = a?.b.c.d?.e',
    '(a?.b).c',
    '(a?.b)()',
    'a?.b()',
    'a?.()?.()',
    'new a?.b()',
    'a?.[0]`x`',
    'delete a?.b',
    'a?.b.#c',
    'class A { #c; m(a) { return a?.#c } }',
    'label: while (1) { inner: for (;;) { continue label; break inner; } }',
    'outer: { inner: { break outer; } }',
    'x: function f() {}',
    'do ; while (0) x',
    'if (a) b; else c\nd',
    'switch (x) { case 1: { let y } case 2: { let y } }',
    'try { } catch ({ a, b: [c] }) { let d }',
    'try {} catch ([a, a]) {}',
    'try {} catch (e) { function e() {} }',
    'function f(x) { { var x } }',
    'function f() { { let x } var x }',
    'function f() { var x; { let x } }',
    '{ var x } let x',
    'let x; { var x }',
    'export { a as b }; var a',
    'export { a as default, b as default }; var a, b',
    "export * as a from 'm'; export { b as a }; var b",
    "export {} from 'm'",
    'export {}',
    "import {} from 'm'",
    "import a, {} from 'm'",
    "export { default } from 'm'",
    "export { default as x } from 'm'",
    "import { a as 'b' } from 'm'",
    "export { 'a' as 'b' } from 'm'",
    'x = { \'a\': 1, "b": 2, 3: 4, 5n: 6, [7]: 8 }',
    "x = { a() {}, 'b'() {}, 1() {}, [c]() {} }",
    "x = function () { 'use strict'; return this }",
    "x = class { 'use strict' }",
    'x = `a\\`b`',
    'x = \'\\\'\\"\'',
    'x = "\\\n"',
    "x = '\\x41\\u0041\\u{41}\\101'",
    'x = 1_0.0_1e1_0',
    'x = 0B1, 0O7, 0XF',
    'x = 0b1n + 0o7n + 0xFn',
    'x = 1e+5 + 1E-5',
    'x = .1e1',
    'x = 0.',
    'x = 0.e1',
    'x = 00',
    'x = 0_0',
    'x = 1n_',
    'x = 1_n',
    'x = 0x',
    'x = 0b',
    'x = 1e',
    'x = 1e+',
    '/[\\]]/',
    '/[^]/',
    '/$^/',
    '/a|b|c/',
    '/(?:a|b)+?/',
    '/a{1}?/',
    '/\\//',
    '/[\\/]/',
    '/\\d\\D\\w\\W\\s\\S\\b\\B/',
    '/\\u0000/',
    '/\\t\\n\\v\\f\\r/',
    '/[a-z0-9_-]/',
    '/[-a]/',
    '/[a-]/',
    '/[\\w-]/',
    '/[\\w-]/u',
    '/(?<year>\\d{4})-(?<month>\\d{2})/u',
    '/\\k<year>(?<year>a)/',
    '/(a)|\\1/',
    '/[\\b]/',
    '/\\B/u',
    '/(?i:a)|(?-i:b)/',
    '/(?i:(?m:a))/',
    '/(?ims-:a)/',
    '/[\\q{}]/v',
    '/[\\q{a|}]/v',
    '/[a-z&&[aeiou]]/v',
    '/[[a-z]--[aeiou]]/v',
    '/[\\d--[0-5]]/v',
    '/[a&&&b]/v',
    '/[a!!b]/v',
    '/[!]/v',
    '/[\\!]/v',
    '/[\\&]/u',
    '/[|]/v',
    '/[\\|]/v',
    '/[a-\\d]/v',
    '/[[a]-z]/v',
    '/\\p{Basic_Emoji}/v',
    '/[\\p{Basic_Emoji}]/v',
    '/[^\\p{ASCII}]/v',
    '/\\P{Basic_Emoji}/v',
    '/\\p{Lu}/v',
    '/[\\p{L}--\\p{Lu}]/v',
    '/\\p{General_Category=Lu}/u',
    '/\\p{gc=Lu}/u',
    '/\\p{Script_Extensions=Latin}/u',
    '/\\p{scx=Latn}/u',
    '/\\p{ASCII_Hex_Digit}/u',
    '/\\p{Any}/u',
    '/\\p{lu}/u',
    '/\\p{L=Lu}/u',
    '/\\p{Emoji}/u',
    '/\\p{Extended_Pictographic}/u',
    '/\\p{ID_Start}/u',
    '/\\p{RGI_Emoji_Flag_Sequence}/v',
    '/\\p{Script=Hrkt}/u',
    '/\\p{Script=Zyyy}/u',
    '/\\p{Script=Kawi}/u',
    '/\\p{Script=Nag_Mundari}/u',
    'typeof r => s',
    '!x => 1',
    'a + b => c',
    'a || b => c',
    'new x => 1',
    'await x => 1',
    '-async x => 1',
    'a ? b : c => d',
    'a ? b => c : d',
    'x = y => z',
    '(x => y) + 1',
    'void (() => 1)',
    'a, b => c',
    'f(a => b, c)',
    '[a => b]',
    'a = async b => c, d',
    '\\u0061sync () => 1',
    '\\u0061sync function f() {}',
    'x = { \\u0067et a() {} }',
    'class A { st\\u0061tic m() {} }',
    'for (x \\u006ff y);',
    '\\u{74}his',
    'n\\u0065w X',
    'x = \\u0074rue',
    '\\u0061wait x',
    'async function f() { \\u0061wait x }',
    'function* g() { \\u0079ield 1 }',
    "import x fr\\u006fm 'm'",
    'export { x \\u0061s y }; let x',
    'var \\u{1F600} = 1',
    'var a\\u{E0100} = 1',
    'var \\u2118 = 1',
    'var \\u309B = 1',
    'ℰ = 1',
    '/(?<n>a)|(?<n>b)(?<n>c)/',
    '/((?<n>a)|b)(?<n>c)/',
    '/(?:(?<n>a)|b)|(?<n>c)/',
    '/(?<n>a)|((?<n>b)|(?<n>c))/',
    '/((?<n>a)|(?<n>b))|(?<n>c)/',
    '/(?<n>(?<n>a)|b)/',
    '/x(?<n>a)|y(?<n>b)|(?<m>c)(?<n>d)/',
    '/(?<n>a)|(?<n>b)\\k<n>/',
    '/(?<a>.)(?<b>.)|(?<b>.)(?<a>.)/',
]

# Where the reference tools are known to be wrong, their scope answers are not
# used: eslint-scope does not visit the options argument of import(), and it
# lets parameter defaults read `arguments` only from an outer function.
UNRESOLVED_QUIRKS = {"import(x, y)", "import(x, y,)", "function f(a = arguments) {}"}


def find_dump_tool():
    explicit = os.environ.get("DRAVO_JAVASCRIPT_DUMP")
    if explicit:
        return pathlib.Path(explicit)
    candidates = list((ROOT / "build").glob("*/src/javascript/javascript_dump"))
    return max(candidates, key=lambda p: p.stat().st_mtime) if candidates else None


@pytest.fixture(scope="module")
def tools():
    dump = find_dump_tool()
    if dump is None or not dump.exists():
        pytest.skip("javascript_dump is not built (configure with -DDRAVO_BUILD_TESTS=ON)")
    if shutil.which("node") is None or shutil.which("npm") is None:
        pytest.skip("node and npm are needed for the reference tools")
    if not all((NODE_DIR / "node_modules" / p / "package.json").exists() for p in CORPUS_PACKAGES):
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--loglevel=error"],
                       cwd=NODE_DIR, check=True, capture_output=True)
    return dump


def run_json_lines(command, cwd=None):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, check=True)
    # Split on line feeds only: the JSON may hold raw U+2028 characters.
    return [json.loads(line) for line in done.stdout.split("\n") if line]


def describe_all(dump, paths):
    ours, ref = [], []
    for i in range(0, len(paths), 200):
        chunk = [str(p) for p in paths[i:i + 200]]
        ours += run_json_lines([str(dump)] + chunk)
        ref += run_json_lines(["node", "reference.mjs"] + chunk, cwd=NODE_DIR)
    assert len(ours) == len(ref) == len(paths)
    return ours, ref


def node_ranges(result):
    return collections.Counter(tuple(n) for n in result["nodes"] if n[0] != "Program")


def literal_values(result):
    # Numbers compare as doubles (ours print 17 digits, JavaScript the
    # shortest form); strings and cooked template texts exactly.
    return set((start, kind, float(value) if kind == "number" else value)
               for start, kind, value in result["values"])


def unresolved(result):
    # eslint-scope reports the target of a default value in a destructuring
    # assignment twice; each occurrence counts once here.
    return sorted(set(tuple(r) for r in result["unresolved"]))


def disagreements(label, ours, ref, compare_scopes=True):
    if ours["ok"] != ref["ok"]:
        return [f"{label}: accepted ours={ours['ok']} ({ours.get('message', '')}) "
                f"reference={ref['ok']} ({ref.get('message', '')})"]
    if not ours["ok"]:
        return []
    found = []
    mine, theirs = node_ranges(ours), node_ranges(ref)
    if mine != theirs:
        found.append(f"{label}: nodes only ours {list((mine - theirs).elements())[:5]}, "
                     f"only reference {list((theirs - mine).elements())[:5]}")
    mine, theirs = literal_values(ours), literal_values(ref)
    if mine != theirs:
        found.append(f"{label}: values only ours {sorted(mine - theirs)[:5]}, "
                     f"only reference {sorted(theirs - mine)[:5]}")
    if compare_scopes and unresolved(ours) != unresolved(ref):
        a, b = set(unresolved(ours)), set(unresolved(ref))
        found.append(f"{label}: unresolved only ours {sorted(a - b)[:5]}, only reference {sorted(b - a)[:5]}")
    mine, theirs = set(map(tuple, ours["resolved"])), set(map(tuple, ref["resolved"]))
    if compare_scopes and mine != theirs:
        found.append(f"{label}: resolutions only ours {sorted(mine - theirs)[:5]}, "
                     f"only reference {sorted(theirs - mine)[:5]}")
    return found


def test_hand_written_cases_agree(tools, tmp_path):
    paths = []
    for i, source in enumerate(CASES):
        path = tmp_path / f"case{i}.js"
        path.write_bytes(source.encode("utf-8"))
        paths.append(path)
    ours, ref = describe_all(tools, paths)
    problems = []
    for source, o, r in zip(CASES, ours, ref):
        problems += disagreements(repr(source), o, r, source not in UNRESOLVED_QUIRKS)
    assert not problems, "\n".join(problems)
    # The cases exercise both sides of the grammar.
    assert any(o["ok"] for o in ours) and any(not o["ok"] for o in ours)


def corpus_files():
    files = []
    for package in CORPUS_PACKAGES:
        base = NODE_DIR / "node_modules" / package
        files += sorted(p for p in base.rglob("*") if p.suffix in (".js", ".mjs") and p.is_file())
    return files


def has_direct_eval(path):
    # eslint-scope gives up resolving every scope around a direct eval call
    # and reports all their references as unresolved.
    text = path.read_text("utf-8", errors="replace")
    return "eval(" in text


def test_real_world_modules_agree(tools):
    files = corpus_files()
    assert len(files) > 1000
    ours, ref = describe_all(tools, files)
    problems = []
    for path, o, r in zip(files, ours, ref):
        problems += disagreements(str(path.relative_to(NODE_DIR)), o, r, not has_direct_eval(path))
    assert not problems, "\n".join(problems[:50])
    assert sum(o["ok"] for o in ours) > 1000


def test_offsets_are_utf8_bytes(tools, tmp_path):
    source = "const s = '\u00e9\u00e9'; /* \U0001F600 */ use(s, \u00e9t\u00e9, \U0001D49C);\n"
    path = tmp_path / "utf8.js"
    path.write_bytes(source.encode("utf-8"))
    (ours,), (ref,) = describe_all(tools, [path])
    assert ours["ok"] and not disagreements("utf8", ours, ref)
    encoded = source.encode("utf-8")
    for name, start, end in ours["unresolved"]:
        assert encoded[start:end].decode("utf-8") == name


# Fragments that mutations insert: punctuators, keywords and the names that
# early errors are about.
MUTATION_TOKENS = [";", ",", "(", ")", "{", "}", "[", "]", "=", "=>", "...", "?", ":", "await ", "yield ",
                   "let ", "async ", "`", "/", "#x", "new ", ".", "?.", "\n", "var ", "class ", "static ",
                   "get ", "*", "++", "in ", "of ", "super", "this", "import ", "export ", "return ",
                   "break ", "continue ", "function ", '"use strict";', "eval", "arguments", "delete ",
                   "0", "08", "x", "\\u0061", "@", "#"]


def mutate(text, rng):
    for _ in range(rng.randint(1, 2)):
        pos = rng.randrange(len(text))
        op = rng.randrange(4)
        if op == 0:
            text = text[:pos] + text[pos + rng.randint(1, 3):]
        elif op == 1:
            text = text[:pos] + text[pos:pos + rng.randint(1, 8)] + text[pos:]
        elif op == 2:
            other = rng.randrange(len(text))
            text = text[:pos] + text[other:other + 1] + text[pos + 1:]
        else:
            text = text[:pos] + rng.choice(MUTATION_TOKENS) + text[pos:]
    return text


def test_mutated_modules_agree(tools, tmp_path):
    # Small edits of real modules, valid and invalid, exercise the early
    # errors and the error recovery paths of both parsers.
    rng = random.Random(20261212)
    sources = [p for p in corpus_files() if 0 < p.stat().st_size < 4000]
    paths = []
    for i in range(2000):
        text = mutate(rng.choice(sources).read_text("utf-8"), rng)
        path = tmp_path / f"mutant{i}.js"
        path.write_bytes(text.encode("utf-8", errors="surrogatepass"))
        paths.append(path)
    ours, ref = describe_all(tools, paths)
    problems = []
    for path, o, r in zip(paths, ours, ref):
        found = disagreements(path.name, o, r, not has_direct_eval(path))
        if found:
            problems += found + [path.read_text("utf-8", errors="replace")[:300]]
    assert not problems, "\n".join(problems[:20])
    assert 200 < sum(not o["ok"] for o in ours) < 1800
