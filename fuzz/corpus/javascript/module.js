import { a as b } from "m";
const x = (y) => y + z;
export function f(p = q, { r, s: [t] } = {}) { return p + r + t + arguments.length + w; }
class C extends D { #p = 1; static m() { return this.#p in this; } get g() { return super.x; } }
let o = { a, b: 1, [c]: 2, get d() { return 1; }, ...e };
label: for (const i of list) { if (i) continue label; else break; }
x?.y.z?.(1);
`a${b}c${`d${e}`}`;
/ab+c/gu.test(s);
async function g() { for await (const v of it) await v; }
export { x as default };
