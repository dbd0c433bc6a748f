async
(a) => a