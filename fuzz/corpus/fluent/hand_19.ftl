key = { msg() }
key = { Fun() }
key = { -t.a }
key = { msg -> 
 *[a] A
}
