# A hand-written merge sort on lists, as mergesort.wrn (indices from 1
# there, from 0 here).


def msort(a, tmp, lo, hi):
    if lo >= hi:
        return
    mid = (lo + hi) // 2
    msort(a, tmp, lo, mid)
    msort(a, tmp, mid + 1, hi)
    i, j, k = lo, mid + 1, lo
    while i <= mid and j <= hi:
        if a[i] <= a[j]:
            tmp[k] = a[i]
            i += 1
        else:
            tmp[k] = a[j]
            j += 1
        k += 1
    while i <= mid:
        tmp[k] = a[i]
        i += 1
        k += 1
    while j <= hi:
        tmp[k] = a[j]
        j += 1
        k += 1
    for m in range(lo, hi + 1):
        a[m] = tmp[m]


def main():
    n = 100000
    a = [None] * n
    tmp = [None] * n
    seed = 42
    for i in range(n):
        seed = 16807 * (seed % 127773) - 2836 * (seed // 127773)
        if seed < 0:
            seed += 2147483647
        a[i] = seed % 1000000
    msort(a, tmp, 0, n - 1)
    total = 0
    for i in range(1000, n + 1, 1000):
        total += a[i - 1]
    print(a[0], a[n - 1], total)


main()
