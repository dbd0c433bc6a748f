{ using r = open(p); r.read() }
await using c = connect(), d = c;
for (await using x of xs) x;
for (using of = f(); ;) break;
using[0] = using;
new import.meta.url();
async (a, ...[b]) => a + b;
switch (k) { case 0: { using y = k; } }
