#!/usr/bin/env python3
# cmpwav.py A.wav B.wav [window_seconds [max_lag_samples]] : per-window correlation
# of the left channel and peak difference (both channels). With max_lag_samples,
# also the best correlation with B shifted by up to that many samples either way:
# Ardour's export can land a few samples off the plug-in's own render, which alone
# pulls a window's correlation down (to about 0.92 for 15 samples here).
import array, math, operator, struct, sys
def read(path):
    d = open(path,'rb').read()
    assert d[:4]==b'RIFF' and d[8:12]==b'WAVE'
    i=12; fmt=None; data=None
    while i+8<=len(d):
        cid=d[i:i+4]; n=struct.unpack('<I',d[i+4:i+8])[0]; body=d[i+8:i+8+n]
        if cid==b'fmt ': fmt=struct.unpack('<HHIIHH',body[:16])
        if cid==b'data': data=body
        i+=8+n+(n&1)
    tag,ch,rate,_,_,bits=fmt
    if tag==0xFFFE: tag=struct.unpack('<H',d[d.index(b'fmt ')+8+24:d.index(b'fmt ')+8+26])[0]
    if tag==3 and bits==32:
        v=struct.unpack('<%df'%(len(data)//4),data)
    elif tag==1 and bits==24:
        v=[int.from_bytes(data[j:j+3],'little',signed=True)/8388608.0 for j in range(0,len(data)-2,3)]
    elif tag==1 and bits==16:
        v=[x/32768.0 for x in struct.unpack('<%dh'%(len(data)//2),data)]
    else: raise SystemExit('unsupported %s %s'%(tag,bits))
    return rate,[array.array('d', v[c::ch]) for c in range(ch)]
def corr(xs, ys):
    sxy=sum(map(operator.mul,xs,ys)); sxx=sum(map(operator.mul,xs,xs)); syy=sum(map(operator.mul,ys,ys))
    return sxy/math.sqrt(sxx*syy) if sxx>0 and syy>0 else float('nan')
ra,a=read(sys.argv[1]); rb,b=read(sys.argv[2])
w=float(sys.argv[3]) if len(sys.argv)>3 else 0.5
maxlag=int(sys.argv[4]) if len(sys.argv)>4 else 0
n=min(len(a[0]),len(b[0])); step=int(w*ra)
print('frames', len(a[0]), len(b[0]))
for s in range(0,n,step):
    e=min(n,s+step); xs=a[0][s:e]
    c=corr(xs, b[0][s:e])
    peak=max(max(abs(x) for x in xs),1e-12)
    diff=max(abs(x-y) for k in range(len(a)) for x,y in zip(a[k][s:e],b[k][s:e]))
    line='%6.2f s  corr %.3f  peakdiff %7.1f dB' % (s/ra, c, 20*math.log10(max(diff,1e-12)))
    if maxlag:
        # coarse steps of 4 samples, then the neighbours of the best one
        lo=max(-maxlag,-s); hi=min(maxlag,n-e)
        def at(l): return corr(xs, b[0][s+l:e+l])
        best=max((at(l),l) for l in range(lo,hi+1,4))
        best=max([best]+[(at(l),l) for l in range(max(lo,best[1]-3),min(hi,best[1]+3)+1)])
        line+='  best %.3f at lag %+d' % best
    print(line)
