#pragma once
// The test cookie text that "置cookie" plants: 23 cookies of the demo site, 928 characters, with
// values that hold URL escapes, "=" and "&" of their own (as the site's real cookies do).
#include <string_view>

namespace corvanta {

inline constexpr std::string_view kTestCookieText =
    "did=web_8f3c2a91d4e5b6a7c8d9e0f1a2b3c4d5;_did=web_5519A2C4E7B3F08D;kpf=PC_WEB;kpn=KUAISHOU_ZONE;"
    "clientid=3;userId=2871456390;bUserId=1000084512377;kuaishou.shop.b_st=ChZrdWFpc2hvdS5zaG9wLmJfc3"
    "QSoAFq8mN2xQ4zT7vB0wYk1pLrA9cE3hF5dJ6gK8sM2nP4qR7tU0vW3xY5zA8bC1dE4fG7hI0jK3lM6nO9pQ2rS5tU8vW1xY"
    "4zA7bC0dE3fG6hI9jK2lM5nO8pQ1rS4tU7vW0xY3zA6bC9dE2fG5==;kuaishou.shop.b_ph=7d1e4c9a2b5f8e3d6c0a9b"
    "2e5f8c1d4a7b0e3f6c9d2a5b8e1f4c7d0a3b6e9f2c;sid=kuaishou.shop.b;ks_trace=trace%3D8f2e1a%26span%3D"
    "04%26sampled%3D1;redirect_url=https%3A%2F%2Fmerchant.sim.corvanta.test%2Fzone%2Fgoods%2Flist%3Ft"
    "ab%3Dall%26page%3D1;web_ft=a=1&b=2&c=3;utm_source=kwai%20shop%20%E5%95%86%E5%AE%B6;language=zh-C"
    "N;region=CN%2FZJ%2FHangzhou;theme=light;ctoken=Xy7Kp2Qm9Lw4Rt6Vn3Bz8Hc5Jf1Dg0Sa==;fp=eyJ2IjoxLCJ"
    "oIjoiN2YzYSJ9;_ga=GA1.2.1187654321.1702456789;login_from=zone%3Fbiz%3Dzone%26from%3Dpc;session_h"
    "int=exp=1765600000&scope=shop.read&scope=shop.write;ks_pad=v%3D1";

}  // namespace corvanta
