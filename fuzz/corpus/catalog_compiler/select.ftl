# @param {int} $n
count = { $n ->
    [0] none
   *[other] { NUMBER($n, profile: "plain") } items
}
    .title = T
hello = Hi { count } { -brand }
-brand = B
