// Fitting a caption to its box: squeezed first, then shrunk, then cut; and a
// fit asked again (now answered from the fits measured before) is the same fit,
// for the same text in another font or width too.

#include "editor/widgets/CaptionFit.h"

#include <gtest/gtest.h>

TEST (CaptionFit, SqueezesShrinksOrCutsAndAnswersAgainTheSame)
{
    const juce::String text ("MOVE TO ROW 7");
    const juce::Font regular (12.0f), bold (12.0f, juce::Font::bold);
    struct Case
    {
        const juce::Font* font;
        float widthShare, minimumHorizontalScale;
        bool whole;
        float heightShare, squeeze;
    };
    const Case cases[] = {
        { &regular, 1.5f, 1.0f, true, 1.0f, 1.0f },  // fits as it is
        { &regular, 0.8f, 0.5f, true, 1.0f, 0.8f },  // squeezed only
        { &regular, 0.8f, 1.0f, true, 0.8f, 1.0f },  // shrunk only
        { &regular, 0.2f, 1.0f, false, 0.6f, 1.0f }, // shrunk to the smallest and cut
        { &bold, 0.8f, 0.5f, true, 1.0f, 0.8f },     // the same box in another font
        { &bold, 1.5f, 1.0f, true, 1.0f, 1.0f },
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& c : cases)
        {
            const float natural = c.font->getStringWidthFloat (text);
            const auto fit = QuorvelCaption::fit (text, *c.font, natural * c.widthShare, c.minimumHorizontalScale);
            const auto where = ::testing::Message() << "pass " << pass << ", bold " << c.font->isBold() << ", share "
                                                    << c.widthShare << ", squeeze limit " << c.minimumHorizontalScale;
            EXPECT_EQ (fit.whole, c.whole) << where;
            EXPECT_NEAR (fit.font.getHeight(), c.font->getHeight() * c.heightShare, 1.0e-3f) << where;
            EXPECT_NEAR (fit.font.getHorizontalScale(), c.squeeze, 1.0e-3f) << where;
            EXPECT_EQ (fit.font.isBold(), c.font->isBold()) << where;
        }
}
