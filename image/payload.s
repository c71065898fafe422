@ Assembled for each image, beside its payload.xz and with kernel_size defined.

    .section    .payload, "a"
    .global     payload_stream, payload_size_word, payload_end

payload_stream:
    .incbin     "payload.xz"
payload_size_word:                          @ at any alignment
    .4byte      kernel_size
payload_end:
